/*
 * Turns amounts typed as text into the many fields of a receipt record, and maps column names to
 * record members. An amount is first brought to a canonical text with nine decimals, handled as
 * digits rather than as a double; DeriveItem and DeriveAmount then spread it over one field per
 * printed digit, and DeriveAmount adds the capital forms. Name lookups go through indexes built on
 * first use from the field lists, and the Derive functions keep the member pointers they found in
 * static tables. The insert and update column lists are built once in the same way, the second by
 * filtering the first.
 */
#include "receipts/ReceiptRecord.h"

#include "helpers/MyHelper.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

// Decimals of the canonical amount text; the 分 digit is the second of them, so digit column k of an amount
// sits at position k + 7 from the right of the text without its point.
constexpr int kDecimals = 9;
// Digit 1 reads position 8 from the right, the second decimal; digit 2 reads the first decimal and
// digit 3 the units. For 12.340000000 that gives 4, 3 and 2, with 1 in digit 4.
constexpr int kDigitOffset = 7;
// Eight columns reach up to 999999.99, as two of them are decimals.
constexpr int kItemDigits = 8;
// Twelve columns reach up to 9999999999.99.
constexpr int kAmountDigits = 12;
constexpr int kCapitalDigits = 8;
constexpr int kItemCount = 8;

// The value of a text that IsNumber accepts (untrimmed); nothing when it does not fit a double.
std::optional<double> ParseNumber(const QString& text) {
    // Characters outside Latin-1 do not survive as digits, so the parse below stops at them.
    const QByteArray latin = text.toLatin1();
    const char* const end = latin.constData() + latin.size();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(latin.constData(), end, value, std::chars_format::fixed);
    // The whole text must be consumed, so a trailing character is refused as well as a value out
    // of range. from_chars skips no leading blanks, which is why callers trim first.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The canonical text of a box's text, or nothing when the text is not a readable number.
std::optional<QString> CanonicalText(const QString& boxText) {
    // Works on the typed digits, so no binary rounding creeps in. For example "-.5" has an empty
    // whole part, gives the digits 500000000, is padded to 0500000000 and becomes "-0.500000000".
    const QString text = boxText.trimmed();
    if (!IsNumber(text, true, false) || !ParseNumber(text))
        return std::nullopt;

    // The sign is set aside, so a half rounds away from zero for negative amounts too.
    const bool negative = text.startsWith(u'-');
    const QString body = negative ? text.mid(1) : text;
    const qsizetype point = body.indexOf(u'.');
    const QString whole = point < 0 ? body : body.left(point);
    QString fraction = point < 0 ? QString() : body.mid(point + 1);

    // Every digit typed, the point implied before the last nine; decimals past the ninth round half up.
    const bool roundUp = fraction.size() > kDecimals && fraction[kDecimals] >= u'5';
    // The carry comes before leading zeros are cut because it can lengthen the number:
    // 9.9999999999 gives 9999999999, then 10000000000, and so "10.000000000".
    QString digits = whole + fraction.leftJustified(kDecimals, u'0', /*truncate=*/true);
    if (roundUp)
        AddOneToDigits(digits);
    // One integer digit at least, no leading zeros before it.
    qsizetype lead = 0;
    // Stops while one integer digit and the nine decimals remain; for a text such as ".5" the
    // bound is negative and the loop does not run.
    while (lead < digits.size() - kDecimals - 1 && digits[lead] == u'0')
        ++lead;
    digits = digits.mid(lead).rightJustified(kDecimals + 1, u'0');

    // Tested after rounding, so "-0" and "-0.0000000001" both lose their minus sign.
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    const qsizetype integerDigits = digits.size() - kDecimals;
    return (negative && !zero ? QStringLiteral("-") : QString()) + digits.left(integerDigits) + u'.' +
           digits.mid(integerDigits);
}

const QString kZeroAmount = QStringLiteral("0.000000000");

// Character k counted from the right of text (1 = last); empty text left of its first character.
QString CharacterFromRight(const QString& text, int k) {
    // A position beyond the text gives an empty string: with four characters, positions 5 to 8 are
    // empty.
    return k >= 1 && k <= text.size() ? QString(text[text.size() - k]) : QString();
}

// The caption put in front of DeriveAmount's error text; AmountName gives the field-name stem
// instead.
QString AmountCaption(ReceiptAmount amount) {
    switch (amount) {
    case ReceiptAmount::Total:
        return QStringLiteral("应收");
    case ReceiptAmount::Discount:
        return QStringLiteral("减免");
    case ReceiptAmount::Actual:
        return QStringLiteral("实收");
    case ReceiptAmount::Prepay:
        return QStringLiteral("预付");
    case ReceiptAmount::Unpay:
        return QStringLiteral("未收");
    }
    return QString();
}

// The record's fields by name, taken from the one field list so that names and order live in one place.
struct ReceiptFieldEntry {
    const char* name;
    QString TReceiptMain::*member;
};
const ReceiptFieldEntry kReceiptFields[] = {
#define RECEIPT_MAIN_ENTRY(name) {#name, &TReceiptMain::name},
    RECEIPT_MAIN_FIELDS(RECEIPT_MAIN_ENTRY)
#undef RECEIPT_MAIN_ENTRY
};
// Fails the build when a field is added to or dropped from RECEIPT_MAIN_FIELDS, a prompt to check
// the column lists below as well.
static_assert(std::size(kReceiptFields) == 212, "the receipt record has 212 fields");

#define STUDENT_FIELDS(X)                                                                                    \
    X(Id) X(Grade) X(StudentName) X(Sex) X(InDate) X(FatherPhone) X(MotherPhone) X(Weixin) X(QQ) X(Address)
struct StudentFieldEntry {
    const char* name;
    QString TStudent::*member;
};
const StudentFieldEntry kStudentFields[] = {
#define STUDENT_ENTRY(name) {#name, &TStudent::name},
    STUDENT_FIELDS(STUDENT_ENTRY)
#undef STUDENT_ENTRY
};
#undef STUDENT_FIELDS

// Names are looked up without regard to letter case, as the database treats column names. The names as the
// record spells them are found without making a lower-case copy first (the import looks up hundreds per row).
template <typename Entry, std::size_t N>
auto MemberIndex(const Entry (&entries)[N]) {
    // Each member is entered under its own spelling and in lower case, which lets FindMember try
    // the name as given before it makes a lower-case copy.
    QHash<QString, decltype(Entry::member)> index;
    for (const Entry& entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        index.insert(name, entry.member);
        index.insert(name.toLower(), entry.member);
    }
    return index;
}

// Gives a null member pointer for an unknown name; callers test for it before use.
template <typename Member>
Member FindMember(const QHash<QString, Member>& index, const QString& name) {
    const auto exact = index.constFind(name);
    return exact != index.cend() ? *exact : index.value(name.toLower(), nullptr);
}

using ReceiptMemberPointer = QString TReceiptMain::*;

ReceiptMemberPointer ReceiptMember(const QString& name) {
    // Built at the first call and shared by later ones; initialisation of a local static is
    // thread-safe in C++.
    static const auto index = MemberIndex(kReceiptFields);
    return FindMember(index, name);
}

QString TStudent::*StudentMember(const QString& name) {
    static const auto index = MemberIndex(kStudentFields);
    return FindMember(index, name);
}

// Lists the columns in a fixed order with two flags: whether the value comes from the student, and
// whether it is an amount. It comes to 205 columns: 23 single ones, 9 for each of 8 items and 22
// for each of 5 amounts. The XBigTmp fields, which DeriveAmount fills, are not among them.
QList<ReceiptColumn> BuildInsertColumns() {
    QList<ReceiptColumn> columns;
    const auto add = [&columns](const QString& name, bool fromStudent = false, bool amount = false) {
        columns.append({name, fromStudent, amount});
    };
    for (const char* name : {"Selected", "Status", "ReceiptNO", "ReceiptDate", "ChargeBegin", "ChargeEnd"})
        add(QString::fromLatin1(name));
    for (const char* name :
         {"StudentName", "Sex", "Grade", "InDate", "FatherPhone", "MotherPhone", "Weixin", "QQ", "Address"})
        add(QString::fromLatin1(name), /*fromStudent=*/true);
    for (const char* name : {"Term", "Paytype", "Accountant", "Payee", "Creator"})
        add(QString::fromLatin1(name));
    for (int n = 1; n <= kItemCount; ++n) {
        const QString item = QStringLiteral("Item%1").arg(n);
        add(item, false, /*amount=*/true);
        // Digit columns run from the highest place to the lowest: Item1_8 down to Item1_1.
        for (int k = kItemDigits; k >= 1; --k)
            add(item + QStringLiteral("_%1").arg(k));
    }
    for (ReceiptAmount amount : {ReceiptAmount::Total, ReceiptAmount::Discount, ReceiptAmount::Actual,
                                 ReceiptAmount::Prepay, ReceiptAmount::Unpay}) {
        const QString x = AmountName(amount);
        add(x, false, /*amount=*/true);
        for (int k = kAmountDigits; k >= 1; --k)
            add(x + QString::number(k));
        // The capital text carries no amount flag, unlike the number it is made from.
        add(x + QStringLiteral("Big"));
        for (int k = kCapitalDigits; k >= 1; --k)
            add(x + QStringLiteral("Big") + QString::number(k));
    }
    for (const char* name : {"PrintCount", "StatusEditCount", "DataEditCount"})
        add(QString::fromLatin1(name));
    return columns;
}

} // namespace

// Adds one to a string of decimal digits of any length: "1299" becomes "1300", and "999" becomes
// "1000", one character longer. An empty string becomes "1". Other characters are not checked for,
// so the caller passes digits without sign or point.
void AddOneToDigits(QString& digits) {
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits[i] == u'9')
        digits[i--] = u'0';
    if (i < 0)
        digits.prepend(u'1');
    else
        digits[i] = QChar(digits[i].unicode() + 1);
}

// Accepts an optional leading minus, ASCII digits and, if allowed, one point. At least one digit
// is required, so "", "-" and "." fail while ".5" and "5." pass; a plus sign, an exponent or a
// thousands separator is refused. With trim false, surrounding blanks are refused too.
bool IsNumber(const QString& text, bool allowDecimals, bool trim) {
    const QString s = trim ? text.trimmed() : text;
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && allowDecimals && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

// Fifteen digits hide binary noise: 0.1 + 0.2 comes out as 0.3. Infinity and NaN give "0".
QString GeneralNumberText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits, correctly rounded: d.dddddddddddddde±XX.
    char buffer[32];
    // At this precision the longest text, with sign and three-digit exponent, has 22 characters,
    // so the buffer is large enough and the error code need not be read.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    const bool negative = text.startsWith(u'-');
    const QString mantissa = text.mid(negative ? 1 : 0, text.indexOf(u'e') - (negative ? 1 : 0));
    const int exponent = text.mid(text.indexOf(u'e') + 1).toInt();

    // Drops the point after the first digit, leaving the digits alone with their scale in
    // exponent.
    QString digits = mantissa.left(1) + mantissa.mid(2);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    // Every digit was a zero, so negative zero also ends here, without a sign.
    if (digits.isEmpty())
        return QStringLiteral("0");

    // Written out in full: an amount never shows an exponent.
    QString out;
    // 0.05 has digits 5 and exponent -2, so one zero goes between the point and the 5.
    if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        // 1200 has digits 12 and exponent 3, so two zeros are put back.
        out = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        // 12.5 has digits 125 and exponent 1, so the point goes after two digits.
        out = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    return negative ? u'-' + out : out;
}

// Unreadable or empty text counts as zero here, so callers that must tell the two apart use
// CanonicalText.
QString CanonicalAmountText(const QString& boxText) {
    return CanonicalText(boxText).value_or(kZeroAmount);
}

// Goes through the canonical text, so the value has been rounded to nine decimals before it
// becomes a double.
double AmountValue(const QString& boxText) {
    return ParseNumber(CanonicalAmountText(boxText)).value_or(0.0);
}

// These names are the stems of record fields and columns, as in Total1 or TotalBig, so they must
// match RECEIPT_MAIN_FIELDS and are not for display.
QString AmountName(ReceiptAmount amount) {
    switch (amount) {
    case ReceiptAmount::Total:
        return QStringLiteral("Total");
    case ReceiptAmount::Discount:
        return QStringLiteral("Discount");
    case ReceiptAmount::Actual:
        return QStringLiteral("Actual");
    case ReceiptAmount::Prepay:
        return QStringLiteral("Prepay");
    case ReceiptAmount::Unpay:
        return QStringLiteral("Unpay");
    }
    return QString();
}

namespace {

// The fields an item or an amount fills, found by name once (an import fills thousands of receipts).
struct ItemFields {
    // The digit arrays are one longer than the digit count so that k is the index directly;
    // element 0 stays null and is not used.
    ReceiptMemberPointer value = nullptr;                      // ItemN
    std::array<ReceiptMemberPointer, kItemDigits + 1> digit{}; // [k]: ItemN_k
};
struct AmountFields {
    ReceiptMemberPointer value = nullptr;                                // X
    std::array<ReceiptMemberPointer, kAmountDigits + 1> digit{};         // [k]: Xk
    ReceiptMemberPointer capital = nullptr;                              // XBig
    ReceiptMemberPointer capitalDigitsText = nullptr;                    // XBigTmp
    std::array<ReceiptMemberPointer, kCapitalDigits + 1> capitalDigit{}; // [k]: XBigk
};

// For names composed in code, which must exist in the record. The assertion stops a debug build at
// a wrong one, before its null pointer can reach the Derive functions.
ReceiptMemberPointer Member(const QString& name) {
    const ReceiptMemberPointer member = ReceiptMember(name);
    Q_ASSERT_X(member, "ReceiptRecord", qPrintable(name));
    return member;
}

// Takes n from 1 to 8 and does not check it; DeriveItem does so before calling.
const ItemFields& FieldsOfItem(int n) {
    static const std::array<ItemFields, kItemCount> items = [] {
        std::array<ItemFields, kItemCount> list;
        for (int i = 0; i < kItemCount; ++i) {
            const QString item = QStringLiteral("Item%1").arg(i + 1);
            list[i].value = Member(item);
            for (int k = 1; k <= kItemDigits; ++k)
                list[i].digit[k] = Member(item + QStringLiteral("_%1").arg(k));
        }
        return list;
    }();
    return items[n - 1];
}

// The enumerator's value is the array index, so the five amounts must keep the values 0 to 4; a
// new amount needs a larger array and a place in the loop.
const AmountFields& FieldsOfAmount(ReceiptAmount amount) {
    static const std::array<AmountFields, 5> amounts = [] {
        std::array<AmountFields, 5> list;
        for (ReceiptAmount a : {ReceiptAmount::Total, ReceiptAmount::Discount, ReceiptAmount::Actual,
                                ReceiptAmount::Prepay, ReceiptAmount::Unpay}) {
            AmountFields& fields = list[int(a)];
            const QString x = AmountName(a);
            fields.value = Member(x);
            for (int k = 1; k <= kAmountDigits; ++k)
                fields.digit[k] = Member(x + QString::number(k));
            fields.capital = Member(x + QStringLiteral("Big"));
            fields.capitalDigitsText = Member(x + QStringLiteral("BigTmp"));
            for (int k = 1; k <= kCapitalDigits; ++k)
                fields.capitalDigit[k] = Member(x + QStringLiteral("Big") + QString::number(k));
        }
        return list;
    }();
    return amounts[int(amount)];
}

} // namespace

// An item outside 1 to 8 is ignored. Unreadable text is not an error here, unlike in DeriveAmount:
// the item becomes 0.000000000 and its digit fields are derived from that.
void DeriveItem(TReceiptMain& receipt, int n, const QString& boxText) {
    if (n < 1 || n > kItemCount)
        return;
    const ItemFields& fields = FieldsOfItem(n);
    const QString canonical = CanonicalAmountText(boxText);
    receipt.*fields.value = canonical;
    for (int k = kItemDigits; k >= 1; --k)
        receipt.*fields.digit[k] = MoneyDigitAt(canonical, k + kDigitOffset);
}

// The text is checked before any field is written, so a refused amount leaves the receipt as it
// was and puts the captioned message in error. On success error is cleared, and the value, digits
// and capital forms are replaced together so that they agree.
bool DeriveAmount(TReceiptMain& receipt, ReceiptAmount amount, const QString& boxText, QString* error) {
    const QString text = boxText.trimmed();
    const std::optional<QString> canonical = CanonicalText(text);
    if (!canonical) {
        if (error)
            *error = AmountCaption(amount) + QStringLiteral("金额格式不正确");
        return false;
    }
    if (error)
        error->clear();

    const AmountFields& fields = FieldsOfAmount(amount);
    receipt.*fields.value = *canonical;
    for (int k = kAmountDigits; k >= 1; --k)
        receipt.*fields.digit[k] = MoneyDigitAt(*canonical, k + kDigitOffset);
    // The capital forms take the number as typed, not the nine-decimal text (a canonical text implies a
    // readable one).
    const double value = ParseNumber(text).value_or(0.0);
    receipt.*fields.capital = MoneyToCapital(value);
    const QString capitalDigits = MoneyToCapitalDigits(value);
    receipt.*fields.capitalDigitsText = capitalDigits;
    // The capital text is laid out from the right, so a short one leaves the high fields empty and
    // clears what a longer amount had put there.
    for (int k = kCapitalDigits; k >= 1; --k)
        receipt.*fields.capitalDigit[k] = CharacterFromRight(capitalDigits, k);
    return true;
}

// Gives a pointer into the receipt itself, valid as long as the receipt lives, or null for an
// unknown name. Letter case does not matter.
QString* ReceiptField(TReceiptMain& receipt, const QString& name) {
    const auto member = ReceiptMember(name);
    return member ? &(receipt.*member) : nullptr;
}

const QString* ReceiptField(const TReceiptMain& receipt, const QString& name) {
    const auto member = ReceiptMember(name);
    return member ? &(receipt.*member) : nullptr;
}

QString* StudentField(TStudent& student, const QString& name) {
    const auto member = StudentMember(name);
    return member ? &(student.*member) : nullptr;
}

const QString* StudentField(const TStudent& student, const QString& name) {
    const auto member = StudentMember(name);
    return member ? &(student.*member) : nullptr;
}

// The names in record order, spelled as in the field list.
const QStringList& ReceiptFieldNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const ReceiptFieldEntry& entry : kReceiptFields)
            list.append(QString::fromLatin1(entry.name));
        return list;
    }();
    return names;
}

const QList<ReceiptColumn>& InsertColumns() {
    static const QList<ReceiptColumn> columns = BuildInsertColumns();
    return columns;
}

const QList<ReceiptColumn>& UpdateColumns() {
    static const QList<ReceiptColumn> columns = [] {
        // Columns an update leaves as they are in the database. The comparison is case-sensitive,
        // so each name must be spelled as in BuildInsertColumns, for example ReceiptNO; with all
        // seven matched, 198 of the 205 columns remain in the same order.
        static const QStringList keptAsStored = {
            QStringLiteral("Selected"),     QStringLiteral("Status"),     QStringLiteral("ReceiptNO"),
            QStringLiteral("Creator"),      QStringLiteral("PrintCount"), QStringLiteral("StatusEditCount"),
            QStringLiteral("DataEditCount")};
        QList<ReceiptColumn> list;
        for (const ReceiptColumn& column : InsertColumns()) {
            if (!keptAsStored.contains(column.name))
                list.append(column);
        }
        return list;
    }();
    return columns;
}
