/*
 * Decides from the texts of the editor's boxes what counts as an amount and works out the texts
 * derived from it. CheckAmount is the common gate: digits, sums and save checks go through it, and
 * a text it refuses is skipped or reported rather than converted. ComputeTotals and ComputeUnpaid
 * turn accepted texts into numbers and back into text, while CheckAmounts and CheckBeforeSave
 * build a Refusal from the first problem met. No state is kept between calls, so results depend on
 * the arguments alone.
 */
#include "receipts/ReceiptAmounts.h"

#include "helpers/MyHelper.h"
#include "receipts/ReceiptRecord.h"

#include <algorithm>

namespace ReceiptAmounts {

namespace {

// Places left of the point: 十万 down to 元.
constexpr int kIntegerPlaces = 6;
// The digit boxes of an item are read from the nine-decimal text at positions 15 (十万) down to 8 (分).
constexpr int kItemHighestPosition = 15;

// The digits of the whole part of a number text (IsNumber holds), leading zeros not counted.
int IntegerDigits(const QString& number) {
    const QString body = number.startsWith(u'-') ? number.mid(1) : number;
    const qsizetype point = body.indexOf(u'.');
    QString whole = point < 0 ? body : body.left(point);
    qsizetype lead = 0;
    // For "-0012.5" the whole part is "0012", two zeros are skipped and the result is 2. "0.5"
    // gives 0, which Fits raises to 1 for an item.
    while (lead < whole.size() && whole[lead] == u'0')
        ++lead;
    return int(whole.size() - lead);
}

// Tells a real negative from a written "-0.00", whose sign takes no box in Fits.
bool HasNonZeroDigit(const QString& number) {
    for (const QChar c : number) {
        if (c >= u'1' && c <= u'9')
            return true;
    }
    return false;
}

bool Fits(const QString& number, BoxKind kind) {
    const int digits = IntegerDigits(number);
    if (kind == BoxKind::Amount)
        return digits <= kIntegerPlaces;
    // The "-" of a negative item takes a box of its own; "0.5" still shows its 0 in the 元 box.
    const bool negative = number.startsWith(u'-') && HasNonZeroDigit(number);
    // "-99999.99" needs 5 + 1 = 6 boxes and fits; "-100000" needs 6 + 1 = 7 and does not.
    return std::max(digits, 1) + (negative ? 1 : 0) <= kIntegerPlaces;
}

// The value of a box that holds an amount (or is empty).
double ValueOf(const QString& text) {
    return AmountValue(text);
}

QString RangeText(BoxKind kind) {
    return kind == BoxKind::Item
               ? QStringLiteral("收费项目的金额须在 -99999.99 到 999999.99 之间")
               : QStringLiteral("应收、减免、实收、预付、未收须在 -999999.99 到 999999.99 之间");
}

std::optional<Refusal> RefusalFor(const Box& box, BoxKind kind, bool required, Field field, int item) {
    Problem problem = CheckAmount(box.text, kind);
    // CheckAmount accepts a blank box, so a required one has to be caught here; ProblemMessage
    // then sees the blank text and says that the amount is missing.
    if (problem == Problem::None && required && box.text.trimmed().isEmpty())
        problem = Problem::NotNumber;
    if (problem == Problem::None)
        return std::nullopt;
    return Refusal{field, item, ProblemMessage(problem, box.caption, box.text, kind)};
}

} // namespace

Problem CheckAmount(const QString& text, BoxKind kind) {
    const QString number = text.trimmed();
    if (number.isEmpty())
        return Problem::None;
    // Must come before the two tests below, which count characters and are meaningful only for a
    // well-formed number.
    if (!IsNumber(number))
        return Problem::NotNumber;
    const qsizetype point = number.indexOf(u'.');
    // "0.126" has 5 characters with the point at index 1, so 5 - 1 - 1 = 3 decimals are too many.
    // Trailing zeros count as well: "1.500" is refused.
    if (point >= 0 && number.size() - point - 1 > kAmountDecimals)
        return Problem::TooManyDecimals;
    if (!Fits(number, kind))
        return Problem::TooLarge;
    return Problem::None;
}

QString ProblemMessage(Problem problem, const QString& caption, const QString& text, BoxKind kind) {
    const QString shown = text.trimmed();
    // "减免金额" is not made "减免金额金额".
    const QString amount =
        caption.endsWith(QStringLiteral("金额")) ? caption : caption + QStringLiteral("金额");
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::NotNumber:
        if (shown.isEmpty())
            return QStringLiteral("%1没有金额，请检查后再保存。").arg(caption);
        // Both values go in through one arg call, so a "%1" typed into the box is shown as typed
        // and not filled in again.
        return QStringLiteral("%1“%2”不是数字，请改正后再保存。").arg(amount, shown);
    case Problem::TooManyDecimals:
        return QStringLiteral("%1“%2”超过两位小数：收据上的金额只到分，请改正后再保存。").arg(amount, shown);
    case Problem::TooLarge:
        return QStringLiteral("%1“%2”太大，收据上的数字格放不下（%3），请改正后再保存。")
            .arg(amount, shown, RangeText(kind));
    }
    return QString();
}

std::array<QString, 8> ItemDigits(const QString& text) {
    std::array<QString, 8> digits;
    // The blank test is separate because CheckAmount reports no problem for a blank box, which
    // must show empty digits and not those of 0.
    if (text.trimmed().isEmpty() || CheckAmount(text, BoxKind::Item) != Problem::None)
        return digits;
    const QString amount = CanonicalAmountText(text);
    for (int p = 0; p < 8; ++p)
        digits[p] = MoneyDigitAt(amount, kItemHighestPosition - p);
    return digits;
}

// Items 1000 and 500.5 with a reduction of 200 give total 1500.5, actual 1300.5, prepay 1300.5 and
// unpay 0. An item such as "1-5" is left out of the sum, whereas a refused reduction leaves actual
// and prepay empty.
Totals ComputeTotals(const std::array<QString, kItemCount>& items, const QString& discount) {
    double sum = 0;
    for (const QString& item : items) {
        if (CheckAmount(item, BoxKind::Item) == Problem::None)
            sum += ValueOf(item);
    }
    Totals totals;
    totals.total = GeneralNumberText(sum);
    if (CheckAmount(discount, BoxKind::Amount) == Problem::None)
        totals.actual = GeneralNumberText(sum - ValueOf(discount));
    totals.prepay = totals.actual;
    // Eight items that each fit can still add up to seven digits, say 1500000. The prepaid copy
    // then fails CheckAmount and unpay stays empty; CheckAmounts refuses such a total when the
    // receipt is saved.
    totals.unpay = ComputeUnpaid(totals.actual, totals.prepay);
    return totals;
}

QString ComputeUnpaid(const QString& actual, const QString& prepay) {
    // The actual amount only has to be a number, while the prepaid one must also fit its boxes.
    // The result may be negative: 1000 actual and 1200 prepaid give -200.
    if (!IsNumber(actual) || CheckAmount(prepay, BoxKind::Amount) != Problem::None)
        return QString();
    return GeneralNumberText(ValueOf(actual) - ValueOf(prepay));
}

QString CapitalText(const QString& text) {
    return IsNumber(text) ? MoneyToCapital(ValueOf(text)) : QString();
}

std::optional<Refusal> CheckAmounts(const Sheet& sheet) {
    for (int n = 0; n < kItemCount; ++n) {
        if (auto refusal = RefusalFor(sheet.items[n], BoxKind::Item, false, Field::Item, n))
            return refusal;
    }
    // The entries refer to the boxes of the sheet without copying them, so the table is good only
    // during this call. Its order decides which box is reported first. Reduction and prepaid
    // amount may be blank because blank counts as 0 there.
    const struct {
        const Box& box;
        bool required;
        Field field;
    } amounts[] = {{sheet.total, true, Field::Total},
                   {sheet.discount, false, Field::Discount},
                   {sheet.actual, true, Field::Actual},
                   {sheet.prepay, false, Field::Prepay},
                   {sheet.unpay, true, Field::Unpay}};
    for (const auto& amount : amounts) {
        if (auto refusal = RefusalFor(amount.box, BoxKind::Amount, amount.required, amount.field, -1))
            return refusal;
    }
    return std::nullopt;
}

std::optional<Refusal> CheckBeforeSave(const Sheet& sheet) {
    // Runs first so that the total is known to be a number when it is compared with 0 below.
    if (auto refusal = CheckAmounts(sheet))
        return refusal;
    if (sheet.studentName.text.trimmed().isEmpty()) {
        QString caption = sheet.studentName.caption;
        // Only the first ASCII colon goes: "姓名:" becomes "姓名", giving "请输入姓名".
        const qsizetype colon = caption.indexOf(u':');
        if (colon >= 0)
            caption.remove(colon, 1);
        return Refusal{Field::StudentName, -1, QStringLiteral("请输入") + caption};
    }
    // Compares the value and not the text, so "0" and "0.00" are both refused.
    if (ValueOf(sheet.total.text) == 0)
        return Refusal{Field::Total, -1, QStringLiteral("合计不能为零")};
    return std::nullopt;
}

} // namespace ReceiptAmounts
