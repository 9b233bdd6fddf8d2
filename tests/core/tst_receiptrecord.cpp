/*
 * Checks how amounts typed as text become the columns of a receipt, and how those columns are
 * reached by name. DeriveItem and DeriveAmount turn one text into a canonical number with nine
 * decimals and one character per printed box; amounts also get Chinese capital numerals. The tests
 * read the results through ReceiptField and use OtherFields to prove that the rest of the 212
 * fields stayed untouched. The number helpers are tested on their own first, and the last test
 * holds the insert and update column lists against the real table.
 */
#include "helpers/ADOHelper.h"
#include "receipts/ReceiptRecord.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QTest>

namespace {

// The currency sign goes into the first free box to the left of the number; kZero is the canonical
// text of zero, which unreadable item texts also get.
const QString kSign = QStringLiteral("￥");
const QString kZero = QStringLiteral("0.000000000");

// Repeat("", n) stands for n blank boxes or untouched fields. Qt treats a null and an empty
// QString as equal, so fields that were never set match it.
QStringList Repeat(const QString& text, int times) {
    QStringList list;
    for (int i = 0; i < times; ++i)
        list.append(text);
    return list;
}

// Digit columns 1 (分) upwards of an item or an amount, and the capital digit columns 1 to 8.
QStringList ItemDigits(TReceiptMain& receipt, int n) {
    QStringList digits;
    // ReceiptField returns a null pointer for an unknown name, so the dereference relies on names
    // that exist, here Item1_1 to Item8_8.
    for (int k = 1; k <= 8; ++k)
        digits.append(*ReceiptField(receipt, QStringLiteral("Item%1_%2").arg(n).arg(k)));
    return digits;
}
QStringList AmountDigits(TReceiptMain& receipt, const QString& x) {
    QStringList digits;
    // Amount columns have no underscore: x = "Total" reads Total1 to Total12, four boxes more than
    // an item has.
    for (int k = 1; k <= 12; ++k)
        digits.append(*ReceiptField(receipt, x + QString::number(k)));
    return digits;
}
QStringList CapitalDigits(TReceiptMain& receipt, const QString& x) {
    QStringList digits;
    for (int k = 1; k <= 8; ++k)
        digits.append(*ReceiptField(receipt, x + QStringLiteral("Big") + QString::number(k)));
    return digits;
}

// Every field of the record except those named.
QStringList OtherFields(TReceiptMain& receipt, const QStringList& except) {
    QStringList values;
    // Values come in the order of ReceiptFieldNames, and the names to skip must match its spelling
    // exactly. A misspelt name would leave its field in the list and make the result longer than
    // expected.
    for (const QString& name : ReceiptFieldNames()) {
        if (!except.contains(name))
            values.append(*ReceiptField(receipt, name));
    }
    return values;
}

} // namespace

// Lets ReceiptAmount be used as a column type by addColumn and QFETCH. The macro has to stand at
// global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(ReceiptAmount)

class TestReceiptRecord : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix to fill the table and then runs its namesake
    // once per row, so both names have to change together.
    void isNumber_data();
    void isNumber();
    void generalNumberText_data();
    void generalNumberText();
    void canonicalAmountText_data();
    void canonicalAmountText();
    void itemColumns_data();
    void itemColumns();
    void amountColumns_data();
    void amountColumns();
    void amountThatIsNotANumberLeavesTheRecord_data();
    void amountThatIsNotANumberLeavesTheRecord();
    void fieldsAreFoundByName();
    void columnListsFollowTheTable();
};

void TestReceiptRecord::isNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowDecimals");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<bool>("expected");

    QTest::newRow("integer") << "1500" << true << true << true;
    QTest::newRow("decimal") << "1200.5" << true << true << true;
    QTest::newRow("negative decimal") << "-0.5" << true << true << true;
    // One digit on either side of the point is enough, so "12." and ".5" both pass, while "." and
    // "-." further down fail for want of any digit.
    QTest::newRow("point last") << "12." << true << true << true;
    QTest::newRow("point first") << ".5" << true << true << true;
    QTest::newRow("minus and point first") << "-.5" << true << true << true;
    QTest::newRow("leading zeros") << "007" << true << true << true;
    QTest::newRow("blanks trimmed") << " 12 " << true << true << true;
    QTest::newRow("blanks kept") << " 12 " << true << false << false;
    QTest::newRow("decimal where only integers count") << "12.5" << false << true << false;
    // Switching decimals off forbids the point only; the minus sign is still accepted.
    QTest::newRow("negative integer where only integers count") << "-12" << false << true << true;
    QTest::newRow("empty") << "" << true << true << false;
    QTest::newRow("blanks only") << "   " << true << true << false;
    QTest::newRow("minus only") << "-" << true << true << false;
    QTest::newRow("point only") << "." << true << true << false;
    QTest::newRow("minus and point") << "-." << true << true << false;
    QTest::newRow("two points") << "1.2.3" << true << true << false;
    QTest::newRow("exponent") << "1e5" << true << true << false;
    QTest::newRow("grouping") << "1,000" << true << true << false;
    QTest::newRow("minus last") << "1-" << true << true << false;
    QTest::newRow("two minus signs") << "--1" << true << true << false;
    QTest::newRow("plus sign") << "+1" << true << true << false;
    QTest::newRow("blank inside") << "1 000" << true << true << false;
    // Only ASCII digits count. QChar::isDigit is true for full-width digits as well and would let
    // this text through.
    QTest::newRow("full-width digits") << "１２" << true << true << false;
    QTest::newRow("letters") << "abc" << true << true << false;
}

void TestReceiptRecord::isNumber() {
    QFETCH(QString, text);
    QFETCH(bool, allowDecimals);
    QFETCH(bool, trim);
    QFETCH(bool, expected);
    QCOMPARE(IsNumber(text, allowDecimals, trim), expected);
}

void TestReceiptRecord::generalNumberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1500.5") << 1500.5 << "1500.5";
    QTest::newRow("1500") << 1500.0 << "1500";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("-0") << -0.0 << "0";
    QTest::newRow("-100.25") << -100.25 << "-100.25";
    // The sum is 0.30000000000000004 as a double; fifteen significant digits cut that noise off
    // and leave 0.3.
    QTest::newRow("binary noise of a sum is rounded away") << 0.1 + 0.2 << "0.3";
    QTest::newRow("noise of a difference") << 1800.1 - 0.1 << "1800";
    QTest::newRow("ten integer digits and cents") << 1234567890.12 << "1234567890.12";
    QTest::newRow("fifteen significant digits") << 2.0 / 3.0 << "0.666666666666667";
    // The value has sixteen nines, one more than is kept, so rounding carries through all of them
    // up to 100000.
    QTest::newRow("rounding at the fifteenth digit carries") << 99999.99999999999 << "100000";
    // The usual "g" format with fifteen digits would switch to an exponent for this value and for
    // 1e15 below; both have to be written out in full.
    QTest::newRow("small without exponent") << 0.0000001 << "0.0000001";
    QTest::newRow("large without exponent") << 1e15 << "1000000000000000";
}

void TestReceiptRecord::generalNumberText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = GeneralNumberText(value);
    QCOMPARE(text, expected);
    // What is written must be readable again: IsNumber refuses exponents, so a text such as
    // "1e+15" would fail here.
    QVERIFY(IsNumber(text));
}

void TestReceiptRecord::canonicalAmountText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("value");

    QTest::newRow("1200.5") << "1200.5"
                            << "1200.500000000" << 1200.5;
    QTest::newRow("integer") << "1500"
                             << "1500.000000000" << 1500.0;
    QTest::newRow("0.126 keeps its third decimal") << "0.126"
                                                   << "0.126000000" << 0.126;
    QTest::newRow("2.675 is not rounded") << "2.675"
                                          << "2.675000000" << 2.675;
    QTest::newRow("negative") << "-12.3"
                              << "-12.300000000" << -12.3;
    QTest::newRow("blanks around") << " 350.5 "
                                   << "350.500000000" << 350.5;
    QTest::newRow("point first") << ".5"
                                 << "0.500000000" << 0.5;
    QTest::newRow("minus and point first") << "-.5"
                                           << "-0.500000000" << -0.5;
    QTest::newRow("point last") << "12."
                                << "12.000000000" << 12.0;
    QTest::newRow("leading zeros") << "007.50"
                                   << "7.500000000" << 7.5;
    QTest::newRow("-0 has no sign") << "-0" << kZero << 0.0;
    // The nine decimals of the double 12345678.12 read 12345678.119999999: the 分 digit would be wrong.
    QTest::newRow("eight integer digits keep their cents") << "12345678.12"
                                                           << "12345678.120000000" << 12345678.12;
    // Twelve digits still fit the precision of a double, but its nine printed decimals would not
    // end in zeros. The decimals therefore have to come from the typed text.
    QTest::newRow("ten integer digits keep their cents") << "1234567890.12"
                                                         << "1234567890.120000000" << 1234567890.12;
    // The tenth decimal decides: 5 lifts ...789 to ...790, while 4 in the next row leaves it
    // alone. The expected value is the rounded number too, so AmountValue agrees with the
    // canonical text.
    QTest::newRow("tenth decimal rounds half up") << "0.1234567895"
                                                  << "0.123456790" << 0.12345679;
    QTest::newRow("tenth decimal below half") << "0.1234567894"
                                              << "0.123456789" << 0.123456789;
    QTest::newRow("rounding carries into the yuan") << "9.9999999995"
                                                    << "10.000000000" << 10.0;
    // Rounding leaves only zeros, and the minus sign has to go with them; the check for a negative
    // number belongs after the rounding.
    QTest::newRow("rounds to zero without a sign") << "-0.0000000004" << kZero << 0.0;
    // From here on the texts are no usable numbers, and both functions answer zero without
    // reporting an error. DeriveAmount, tested below, refuses such texts instead.
    QTest::newRow("empty") << "" << kZero << 0.0;
    QTest::newRow("blanks only") << "  " << kZero << 0.0;
    QTest::newRow("letters") << "abc" << kZero << 0.0;
    QTest::newRow("exponent is not a number") << "1e3" << kZero << 0.0;
    QTest::newRow("grouping is not a number") << "1,000" << kZero << 0.0;
    // Made of digits only, but 400 of them exceed the range of a double, which ends near 1.8e308.
    // The syntax check alone does not catch this.
    QTest::newRow("too large for a double") << QString(400, u'9') << kZero << 0.0;
}

void TestReceiptRecord::canonicalAmountText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(double, value);
    QCOMPARE(CanonicalAmountText(text), expected);
    // QCOMPARE allows doubles a small relative difference. Next to an expected 0.0 that allowance
    // is nothing, so those rows need an exact zero.
    QCOMPARE(AmountValue(text), value);
}

void TestReceiptRecord::itemColumns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QStringList>("digits"); // columns 1 (分) to 8 (十万)

    // Zero is written as 0.00: three digits in columns 1 to 3, the sign in column 4 and blanks
    // above. Boxes are listed from the right, so the lists read backwards.
    const QStringList zero = QStringList{"0", "0", "0", kSign} + Repeat("", 4);
    QTest::newRow("1200.5") << "1200.5"
                            << "1200.500000000" << QStringList{"0", "5", "0", "0", "2", "1", kSign, ""};
    QTest::newRow("empty") << "" << kZero << zero;
    QTest::newRow("0") << "0" << kZero << zero;
    QTest::newRow("unreadable is stored as 0") << "12a" << kZero << zero;
    // 123456.00 has eight digits for eight boxes, so the sign is dropped and no digit is lost.
    QTest::newRow("six integer digits leave no box for the sign")
        << "123456"
        << "123456.000000000" << QStringList{"0", "0", "6", "5", "4", "3", "2", "1"};
    // With nine digits the boxes keep the lowest eight, 234567.89. The canonical column still
    // holds the full amount, so only the printed boxes lose the 1.
    QTest::newRow("a million loses its leading digit")
        << "1234567.89"
        << "1234567.890000000" << QStringList{"9", "8", "7", "6", "5", "4", "3", "2"};
    // The minus takes a box of its own between the highest digit and the currency sign: read from
    // the left, the boxes show ￥-12.30.
    QTest::newRow("negative") << "-12.3"
                              << "-12.300000000" << QStringList{"0", "3", "2", "1", "-", kSign, "", ""};
    QTest::newRow("0.126 is cut, not rounded")
        << "0.126"
        << "0.126000000" << QStringList{"2", "1", "0", kSign} + Repeat("", 4);
    QTest::newRow("blanks around") << " 350.5 "
                                   << "350.500000000" << QStringList{"0", "5", "0", "5", "3", kSign, "", ""};
}

void TestReceiptRecord::itemColumns() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QFETCH(QStringList, digits);

    // The eight items have separate columns, so each gets a fresh record; a value written to a
    // neighbouring item would show up in OtherFields.
    for (int n = 1; n <= 8; ++n) {
        TReceiptMain receipt;
        DeriveItem(receipt, n, text);
        const QString item = QStringLiteral("Item%1").arg(n);
        QCOMPARE(*ReceiptField(receipt, item), canonical);
        QCOMPARE(ItemDigits(receipt, n), digits);

        QStringList own = {item};
        for (int k = 1; k <= 8; ++k)
            own.append(item + QStringLiteral("_%1").arg(k));
        // An item owns nine fields, its canonical text and eight boxes. The other 203 must still
        // be empty.
        QCOMPARE(OtherFields(receipt, own), Repeat("", 212 - 9));
    }
}

void TestReceiptRecord::amountColumns_data() {
    QTest::addColumn<ReceiptAmount>("amount");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QStringList>("digits"); // columns 1 (分) to 12 (十亿)
    QTest::addColumn<QString>("capital");
    QTest::addColumn<QString>("capitalDigitText");
    QTest::addColumn<QStringList>("capitalDigits"); // columns 1 (分) to 8 (十万)

    // The numerals are those of 1200.50 without the point, padded on the left with 零 to ten. The
    // capital columns take the last eight from right to left, and unused ones hold 零 where the
    // digit boxes stay blank.
    QTest::newRow("1200.5") << ReceiptAmount::Total << "1200.5"
                            << "1200.500000000"
                            << QStringList{"0", "5", "0", "0", "2", "1", kSign} + Repeat("", 5)
                            << "壹仟贰佰元伍角"
                            << "零零零零壹贰零零伍零"
                            << QStringList{"零", "伍", "零", "零", "贰", "壹", "零", "零"};
    // Zero has no wording in capitals, so that field is empty, yet its numerals are still filled
    // in with 零.
    QTest::newRow("0") << ReceiptAmount::Discount << "0" << kZero
                       << QStringList{"0", "0", "0", kSign} + Repeat("", 8) << ""
                       << "零零零零零零零零零零" << Repeat("零", 8);
    // A negative amount is accepted, but its capital text is a message instead of a number. In the
    // numerals 负 precedes each of the ten digits, and the columns take one character each, so 负
    // fills every second column.
    QTest::newRow("negative") << ReceiptAmount::Actual << "-5"
                              << "-5.000000000" << QStringList{"0", "0", "5", "-", kSign} + Repeat("", 7)
                              << "不能为负数"
                              << "负零负零负零负零负零负零负零负伍负零负零"
                              << QStringList{"零", "负", "零", "负", "伍", "负", "零", "负"};
    QTest::newRow("-0.0000000004 is 0") << ReceiptAmount::Actual << "-0.0000000004" << kZero
                                        << QStringList{"0", "0", "0", kSign} + Repeat("", 8) << ""
                                        << "零零零零零零零零零零" << Repeat("零", 8);
    // The two notations treat the third decimal differently: the boxes cut 0.126 to 0.12, while
    // the capitals round it to 0.13.
    QTest::newRow("0.126: digits cut, capitals rounded")
        << ReceiptAmount::Prepay << "0.126"
        << "0.126000000" << QStringList{"2", "1", "0", kSign} + Repeat("", 8) << "壹角叁分"
        << "零零零零零零零零壹叁" << QStringList{"叁", "壹"} + Repeat("零", 6);
    // Twelve digits leave no box for the sign. The numerals outgrow their usual ten places without
    // being cut, but the eight columns reach only from 贰 up to 伍.
    QTest::newRow("twelve digits fill every box")
        << ReceiptAmount::Unpay << "1234567890.12"
        << "1234567890.120000000" << QStringList{"2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1"}
        << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元壹角贰分"
        << "壹贰叁肆伍陆柒捌玖零壹贰" << QStringList{"贰", "壹", "零", "玖", "捌", "柒", "陆", "伍"};
    QTest::newRow("eight integer digits keep their cents")
        << ReceiptAmount::Total << "12345678.12"
        << "12345678.120000000" << QStringList{"2", "1", "8", "7", "6", "5", "4", "3", "2", "1", kSign, ""}
        << "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元壹角贰分"
        << "壹贰叁肆伍陆柒捌壹贰" << QStringList{"贰", "壹", "捌", "柒", "陆", "伍", "肆", "叁"};
    // 100000000.00 has eleven digits, so the sign takes the twelfth box. The eight capital columns
    // see only zeros; the leading 壹 appears in the two text fields alone. An amount in whole yuan
    // ends in 整.
    QTest::newRow("a hundred million: eleven capital numerals, cut from the right")
        << ReceiptAmount::Total << "100000000"
        << "100000000.000000000" << Repeat("0", 10) + QStringList{"1", kSign} << "壹亿元整"
        << "壹零零零零零零零零零零" << Repeat("零", 8);
    QTest::newRow("blanks around") << ReceiptAmount::Discount << " 12.5 "
                                   << "12.500000000" << QStringList{"0", "5", "2", "1", kSign} + Repeat("", 7)
                                   << "壹拾贰元伍角"
                                   << "零零零零零零壹贰伍零"
                                   << QStringList{"零", "伍", "贰", "壹"} + Repeat("零", 4);
}

void TestReceiptRecord::amountColumns() {
    QFETCH(ReceiptAmount, amount);
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QFETCH(QStringList, digits);
    QFETCH(QString, capital);
    QFETCH(QString, capitalDigitText);
    QFETCH(QStringList, capitalDigits);

    TReceiptMain receipt;
    // Starts with a text so that the comparison after the call proves that success clears an old
    // message.
    QString error = QStringLiteral("left over");
    QVERIFY(DeriveAmount(receipt, amount, text, &error));
    QCOMPARE(error, QString());

    const QString x = AmountName(amount);
    QCOMPARE(*ReceiptField(receipt, x), canonical);
    QCOMPARE(AmountDigits(receipt, x), digits);
    QCOMPARE(*ReceiptField(receipt, x + "Big"), capital);
    QCOMPARE(*ReceiptField(receipt, x + "BigTmp"), capitalDigitText);
    QCOMPARE(CapitalDigits(receipt, x), capitalDigits);

    QStringList own = {x, x + "Big", x + "BigTmp"};
    // The record has only eight capital columns per amount. The names Big9 to Big12 built here
    // match no field and exclude nothing, which keeps the loop simple.
    for (int k = 1; k <= 12; ++k)
        own << x + QString::number(k) << x + "Big" + QString::number(k);
    // 23 fields belong to one amount: its canonical text, twelve digit boxes, two capital texts
    // and eight capital columns.
    QCOMPARE(OtherFields(receipt, own), Repeat("", 212 - 23));
}

void TestReceiptRecord::amountThatIsNotANumberLeavesTheRecord_data() {
    QTest::addColumn<ReceiptAmount>("amount");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("letters") << ReceiptAmount::Total << "abc"
                             << "应收金额格式不正确";
    // Empty input is an error for an amount, whereas DeriveItem stores it as zero. The message
    // names the amount concerned, so the rows cover all five.
    QTest::newRow("empty") << ReceiptAmount::Discount << ""
                           << "减免金额格式不正确";
    QTest::newRow("exponent") << ReceiptAmount::Actual << "1e3"
                              << "实收金额格式不正确";
    QTest::newRow("grouping") << ReceiptAmount::Prepay << "1,000"
                              << "预付金额格式不正确";
    QTest::newRow("minus only") << ReceiptAmount::Unpay << "-"
                                << "未收金额格式不正确";
    QTest::newRow("too large for a double")
        << ReceiptAmount::Total << QString(400, u'9') << "应收金额格式不正确";
}

void TestReceiptRecord::amountThatIsNotANumberLeavesTheRecord() {
    QFETCH(ReceiptAmount, amount);
    QFETCH(QString, text);
    QFETCH(QString, message);

    TReceiptMain receipt;
    // Fills the whole record with a marker, so that any field written before the refusal is
    // noticed, even one that was merely cleared.
    for (const QString& name : ReceiptFieldNames())
        *ReceiptField(receipt, name) = QStringLiteral("kept");
    QString error;
    QVERIFY(!DeriveAmount(receipt, amount, text, &error));
    QCOMPARE(error, message);
    QVERIFY(!DeriveAmount(receipt, amount, text)); // no place for the message is fine too
    QCOMPARE(OtherFields(receipt, {}), Repeat("kept", 212));
}

void TestReceiptRecord::fieldsAreFoundByName() {
    TReceiptMain receipt;
    const QStringList& names = ReceiptFieldNames();
    QCOMPARE(names.size(), 212);
    QCOMPARE(names.first(), QStringLiteral("Id"));
    QCOMPARE(names.last(), QStringLiteral("VoidReason"));

    // Every name reaches its own field, whatever the letter case.
    QSet<const QString*> fields;
    for (const QString& name : names) {
        QString* field = ReceiptField(receipt, name);
        QVERIFY2(field, qPrintable(name));
        QCOMPARE(ReceiptField(receipt, name.toUpper()), field);
        // std::as_const selects the overload for a constant record, which has to find the same
        // address as the other one.
        QCOMPARE(ReceiptField(std::as_const(receipt), name.toLower()), field);
        fields.insert(field);
    }
    // The set holds addresses, so 212 entries mean that no two names lead to the same field.
    QCOMPARE(fields.size(), 212);

    QCOMPARE(ReceiptField(receipt, "ReceiptNO"), &receipt.ReceiptNo);
    QCOMPARE(ReceiptField(receipt, "Item1_8"), &receipt.Item1_8);
    QCOMPARE(ReceiptField(receipt, "unpaybig1"), &receipt.UnpayBig1);
    // Pupil data lives in TStudent and not in the record, and the digit boxes end at Total12. Both
    // names give a null pointer, as the empty one does.
    QCOMPARE(ReceiptField(receipt, "StudentName"), nullptr);
    QCOMPARE(ReceiptField(receipt, "Total13"), nullptr);
    QCOMPARE(ReceiptField(receipt, ""), nullptr);

    TStudent student;
    QCOMPARE(StudentField(student, "id"), &student.Id);
    QCOMPARE(StudentField(student, "STUDENTNAME"), &student.StudentName);
    QCOMPARE(StudentField(student, "qq"), &student.QQ);
    QCOMPARE(StudentField(student, "Address"), &student.Address);
    QCOMPARE(StudentField(student, "Status"), nullptr);
}

void TestReceiptRecord::columnListsFollowTheTable() {
    const QList<ReceiptColumn>& insert = InsertColumns();
    QStringList names;
    for (const ReceiptColumn& column : insert)
        names.append(column.name);
    // 205 is 20 general columns, 8 items of 9, 5 amounts of 22 and 3 counters. The positions
    // checked below follow from it: items start at 20 and amounts at 20 + 72 = 92.
    QCOMPARE(names.size(), 205);

    // The order the statements list them in.
    const QStringList head = {"Selected",    "Status",      "ReceiptNO",  "ReceiptDate", "ChargeBegin",
                              "ChargeEnd",   "StudentName", "Sex",        "Grade",       "InDate",
                              "FatherPhone", "MotherPhone", "Weixin",     "QQ",          "Address",
                              "Term",        "Paytype",     "Accountant", "Payee",       "Creator"};
    QCOMPARE(names.mid(0, 20), head);
    QCOMPARE(names.mid(20, 9), QStringList({"Item1", "Item1_8", "Item1_7", "Item1_6", "Item1_5", "Item1_4",
                                            "Item1_3", "Item1_2", "Item1_1"}));
    QCOMPARE(names.mid(83, 9), QStringList({"Item8", "Item8_8", "Item8_7", "Item8_6", "Item8_5", "Item8_4",
                                            "Item8_3", "Item8_2", "Item8_1"}));
    // An amount takes 22 columns: the number, twelve boxes from high to low, the capital text and
    // its eight columns. The BigTmp text is a field of the record but is not saved.
    QCOMPARE(names.mid(92, 22),
             QStringList({"Total",     "Total12",   "Total11",   "Total10",   "Total9",    "Total8",
                          "Total7",    "Total6",    "Total5",    "Total4",    "Total3",    "Total2",
                          "Total1",    "TotalBig",  "TotalBig8", "TotalBig7", "TotalBig6", "TotalBig5",
                          "TotalBig4", "TotalBig3", "TotalBig2", "TotalBig1"}));
    QCOMPARE(names.mid(114, 1), QStringList{"Discount"});
    QCOMPARE(names.mid(136, 1), QStringList{"Actual"});
    QCOMPARE(names.mid(158, 1), QStringList{"Prepay"});
    QCOMPARE(names.mid(180, 2), QStringList({"Unpay", "Unpay12"}));
    QCOMPARE(names.mid(201), QStringList({"UnpayBig1", "PrintCount", "StatusEditCount", "DataEditCount"}));

    // The table itself: every column but the id and those that saving never writes, in the same order.
    {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        ResultSet info;
        QVERIFY(GetQuery(info, "PRAGMA table_info(tb_ReceiptMain)"));
        QStringList table;
        for (int row = 0; row < info.RecordCount(); ++row)
            table.append(info.Text(row, info.FieldIndex("name")));
        // These columns are taken out of the table's list one by one, and each has to be found
        // there. A column newly added to the table then fails the comparison until it is either
        // inserted or listed here.
        const QStringList notInserted = {"Id",
                                         "LastPrintMan",
                                         "LastPrintTime",
                                         "LastStatusEditor",
                                         "LastStatusEditTime",
                                         "LastDataEditor",
                                         "LastDataEditTime",
                                         "IsDeleted",
                                         "DeleteTime",
                                         "Deleter",
                                         "VoidReason"};
        for (const QString& name : notInserted)
            QVERIFY2(table.removeOne(name), qPrintable(name));
        QCOMPARE(names, table);
    }

    // Pupil columns come from the pupil, amounts are numbers; every other column is a field of the record.
    const QStringList pupil = {"StudentName", "Sex",    "Grade", "InDate", "FatherPhone",
                               "MotherPhone", "Weixin", "QQ",    "Address"};
    const QStringList amounts = {"Item1", "Item2", "Item3",    "Item4",  "Item5",  "Item6", "Item7",
                                 "Item8", "Total", "Discount", "Actual", "Prepay", "Unpay"};
    TReceiptMain receipt;
    TStudent student;
    for (const ReceiptColumn& column : insert) {
        // Comparing the flag with the membership works both ways: a flag that is missing fails,
        // and so does one set on a column outside the list.
        QCOMPARE(column.fromStudent, pupil.contains(column.name));
        QCOMPARE(column.amount, amounts.contains(column.name));
        // The flag tells which structure holds the value, so the name must resolve there; a null
        // pointer means that the list and the structure have drifted apart.
        if (column.fromStudent)
            QVERIFY2(StudentField(student, column.name), qPrintable(column.name));
        else
            QVERIFY2(ReceiptField(receipt, column.name), qPrintable(column.name));
    }

    // A modification writes the same columns in the same order, less those it keeps as stored.
    QStringList update;
    for (const ReceiptColumn& column : UpdateColumns())
        update.append(column.name);
    QStringList expected = names;
    // The number, the status, the creator and the counters are among the seven columns a
    // modification leaves as stored, hence 205 - 7 = 198 remain.
    for (const char* kept :
         {"Selected", "Status", "ReceiptNO", "Creator", "PrintCount", "StatusEditCount", "DataEditCount"})
        QVERIFY(expected.removeOne(QString::fromLatin1(kept)));
    QCOMPARE(update, expected);
    QCOMPARE(update.size(), 198);
}

// Runs with a QCoreApplication only, so this test needs neither a display nor a platform plugin.
QTEST_GUILESS_MAIN(TestReceiptRecord)
#include "tst_receiptrecord.moc"
