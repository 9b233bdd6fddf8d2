/*
 * Table-driven checks of three free functions that turn amounts into Chinese receipt text: one
 * writes words with units, one writes bare capital digits place by place, and one picks a single
 * character out of a number's text. Each slot ending in _data fills a table, and Qt Test then runs
 * the slot of the same name once per row, fetching the columns by name. The two conversions round
 * halfway values differently and differ on negative and very large amounts, so several amounts
 * appear in both tables with different expectations. The rows share no state.
 */
#include "helpers/MyHelper.h"

#include <QTest>

#include <limits>

namespace {

// Returned in place of a number. MoneyToCapital gives it from 10^13 upwards, MoneyToCapitalDigits
// only for NaN and the infinities.
const QString kOutOfRange = QStringLiteral("金额超出范围");
// Expected from MoneyToCapital only; MoneyToCapitalDigits writes negative amounts out with a sign
// on each digit.
const QString kNegative = QStringLiteral("不能为负数");
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Repeats the whole text, not one character, so a pair such as u"负零" counts as one unit of times.
QString Repeat(const char16_t* text, int times) {
    return QString::fromUtf16(text).repeated(times);
}

} // namespace

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void moneyToCapital_data();
    void moneyToCapital();
    void moneyToCapitalDigits_data();
    void moneyToCapitalDigits();
    void moneyDigitAt_data();
    void moneyDigitAt();
};

void TestMoney::moneyToCapital_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    // Zero gives empty text, not a zero in words.
    QTest::newRow("0") << 0.0 << QString();
    QTest::newRow("0.05") << 0.05 << QStringLiteral("伍分");
    QTest::newRow("0.5") << 0.5 << QStringLiteral("伍角");
    QTest::newRow("1") << 1.0 << QStringLiteral("壹元整");
    QTest::newRow("12.5") << 12.5 << QStringLiteral("壹拾贰元伍角");
    QTest::newRow("101") << 101.0 << QStringLiteral("壹佰零壹元整");
    // 零 stands for the missing 角 between 元 and 分. In the next row 角 is present, so no 零 is written
    // although the yuan part ends in zeros.
    QTest::newRow("1000.05") << 1000.05 << QStringLiteral("壹仟元零伍分");
    QTest::newRow("1200.5") << 1200.5 << QStringLiteral("壹仟贰佰元伍角");
    QTest::newRow("10010") << 10010.0 << QStringLiteral("壹万零壹拾元整");
    QTest::newRow("10000.01") << 10000.01 << QStringLiteral("壹万元零壹分");
    QTest::newRow("100000") << 100000.0 << QStringLiteral("壹拾万元整");
    QTest::newRow("1234567.89") << 1234567.89 << QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分");
    // Digits are grouped by four: 1 | 0203 | 0405. A group that starts with 0 gets a leading 零,
    // and a zero inside it gets its own.
    QTest::newRow("102030405.06") << 102030405.06 << QStringLiteral("壹亿零贰佰零叁万零肆佰零伍元零陆分");
    QTest::newRow("100000000") << 100000000.0 << QStringLiteral("壹亿元整");
    // The 万 group is 0000, so 万 is not written, and the whole run of zeros shrinks to one 零.
    QTest::newRow("100000001") << 100000001.0 << QStringLiteral("壹亿零壹元整");
    QTest::newRow("100010000") << 100010000.0 << QStringLiteral("壹亿零壹万元整");
    QTest::newRow("10^12") << 1e12 << QStringLiteral("壹万亿元整");
    QTest::newRow("largest that fits")
        << 9999999999999.99 << QStringLiteral("玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");

    // Rounding to 分: halfway values go to the even 分, and the halfway test sees the exact product. In
    // double arithmetic 0.015 × 100 and 0.025 × 100 come out as exactly 1.5 and 2.5.
    QTest::newRow("0.125 halfway, down to even") << 0.125 << QStringLiteral("壹角贰分");
    // 0.375 is exact in binary, so the product is a true tie at 37.5 分; of 37 and 38 the even one
    // is 38.
    QTest::newRow("0.375 halfway, up to even") << 0.375 << QStringLiteral("叁角捌分");
    QTest::newRow("0.015 stored just below halfway") << 0.015 << QStringLiteral("壹分");
    QTest::newRow("0.025 stored just above halfway") << 0.025 << QStringLiteral("叁分");
    QTest::newRow("2.675 stored just below halfway") << 2.675 << QStringLiteral("贰元陆角柒分");
    QTest::newRow("1000.005 stored just below halfway") << 1000.005 << QStringLiteral("壹仟元整");

    QTest::newRow("-5") << -5.0 << kNegative;
    QTest::newRow("-0 counts as zero") << -0.0 << QString();
    // The sign is judged after rounding to 分: -0.001 is -0.1 分, which becomes 0, while -0.006 is
    // -0.6 分, which becomes -1 and is refused.
    QTest::newRow("-0.001 rounds to 0 first") << -0.001 << QString();
    QTest::newRow("-0.0000000004 rounds to 0 first") << -0.0000000004 << QString();
    QTest::newRow("-0.006 rounds to -1 分") << -0.006 << kNegative;
    QTest::newRow("-infinity") << -kInfinity << kNegative;

    QTest::newRow("10^13") << 1e13 << kOutOfRange;
    // The upper limit is also checked on the rounded amount, so a value below 10^13 can still be
    // refused.
    QTest::newRow("9999999999999.999 rounds to 10^13") << 9999999999999.999 << kOutOfRange;
    QTest::newRow("largest double") << kMaxDouble << kOutOfRange;
    QTest::newRow("infinity") << kInfinity << kOutOfRange;
    QTest::newRow("NaN") << kNaN << kOutOfRange;
}

void TestMoney::moneyToCapital() {
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(MoneyToCapital(amount), expected);
}

void TestMoney::moneyToCapitalDigits_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    // The shortest result: eight integer places and two decimals, filled with 零 on the left.
    const QString tenZeros = Repeat(u"零", 10);

    QTest::newRow("0") << 0.0 << tenZeros;
    QTest::newRow("1200.5") << 1200.5 << QStringLiteral("零零零零壹贰零零伍零");
    QTest::newRow("1234567.89") << 1234567.89 << QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Nine integer digits do not fit the eight places, so the text grows to eleven characters
    // instead of being cut.
    QTest::newRow("100000000") << 100000000.0 << QStringLiteral("壹零零零零零零零零零零");
    QTest::newRow("largest MoneyToCapital takes") << 9999999999999.99 << Repeat(u"玖", 15);
    QTest::newRow("10^20") << 1e20 << QStringLiteral("壹") + Repeat(u"零", 22);
    // Only 18 significant digits are written out. The other 293 of the 311 places (309 integer, 2
    // decimal) are 零.
    QTest::newRow("largest double") << kMaxDouble
                                    << QStringLiteral("壹柒玖柒陆玖叁壹叁肆捌陆贰叁壹伍柒壹") +
                                           Repeat(u"零", 293);

    // Halfway values round up, judged on the value's 18 significant digits.
    QTest::newRow("0.125 halfway") << 0.125 << QStringLiteral("零零零零零零零零壹叁");
    QTest::newRow("0.015 stored just below halfway") << 0.015 << QStringLiteral("零零零零零零零零零壹");
    QTest::newRow("0.025 stored just above halfway") << 0.025 << QStringLiteral("零零零零零零零零零叁");
    QTest::newRow("2.675 stored just below halfway") << 2.675 << QStringLiteral("零零零零零零零贰陆柒");
    // The stored value lies just below the tie, but at 18 digits it reads 1000.00500000000000 and
    // goes up to 1000.01. MoneyToCapital sees the exact value and gives 1000.
    QTest::newRow("1000.005 halfway at 18 digits") << 1000.005 << QStringLiteral("零零零零壹零零零零壹");
    QTest::newRow("0.005 rounds up to 1 分") << 0.005 << QStringLiteral("零零零零零零零零零壹");
    QTest::newRow("0.0049 rounds down to 0") << 0.0049 << tenZeros;
    QTest::newRow("smallest double") << std::numeric_limits<double>::denorm_min() << tenZeros;
    QTest::newRow("0.999 carries into yuan") << 0.999 << QStringLiteral("零零零零零零零壹零零");
    // Rounding comes before the places are counted, so the carry to 100000000.00 adds a ninth
    // integer digit.
    QTest::newRow("99999999.999 carries to a ninth integer digit")
        << 99999999.999 << QStringLiteral("壹零零零零零零零零零零");

    // 负 precedes each of the ten digits, the filling zeros included.
    QTest::newRow("-5") << -5.0 << QStringLiteral("负零负零负零负零负零负零负零负伍负零负零");
    QTest::newRow("-0 has no sign") << -0.0 << tenZeros;
    QTest::newRow("-0.001 rounds to 0 and has no sign") << -0.001 << tenZeros;
    QTest::newRow("-0.0000000004 has no sign") << -0.0000000004 << tenZeros;
    QTest::newRow("-0.006 keeps its sign") << -0.006 << Repeat(u"负零", 9) + QStringLiteral("负壹");

    QTest::newRow("NaN") << kNaN << kOutOfRange;
    QTest::newRow("infinity") << kInfinity << kOutOfRange;
    // Unlike MoneyToCapital, which reports -infinity as negative.
    QTest::newRow("-infinity") << -kInfinity << kOutOfRange;
}

void TestMoney::moneyToCapitalDigits() {
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(MoneyToCapitalDigits(amount), expected);
}

void TestMoney::moneyDigitAt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");

    const QString sign = QStringLiteral("￥");
    // Adds one row per entry: expected[i] belongs to position first + i. Positions count from the
    // right, so the lists read backwards.
    const auto addPositions = [](const QString& text, int first, const QStringList& expected) {
        for (int i = 0; i < expected.size(); ++i)
            QTest::addRow("%s at %d", qPrintable(text), first + i) << text << first + i << expected[i];
    };

    // Without its point the text is 3505: positions 1 to 4 give 5, 0, 5, 3, position 5, just left
    // of the number, gives the currency sign, and anything further left is empty.
    addPositions(QStringLiteral("350.5"), 1, {"5", "0", "5", "3", sign, ""});
    // The minus takes a position like a digit, which moves the currency sign one place further
    // left.
    addPositions(QStringLiteral("-12.30"), 5, {"-", sign, ""});
    // Nine decimals, as the receipt columns pass them: position 8 is the 分 digit.
    addPositions(QStringLiteral("1200.500000000"), 8, {"0", "5", "0", "0", "2", "1", sign, ""});
    // Only the first point goes.
    addPositions(QStringLiteral("1.2.3"), 1, {"3", ".", "2", "1", sign});
    addPositions(QStringLiteral("42"), 1, {"2", "4", sign, ""});
    addPositions(QString(), 1, {sign, ""});
    // Positions -1 and 0 lie right of the last digit and give empty text.
    addPositions(QStringLiteral("350.5"), -1, {"", ""});
}

void TestMoney::moneyDigitAt() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, expected);
    QCOMPARE(MoneyDigitAt(text, position), expected);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
