/*
 * Checks the arithmetic and the rules behind a receipt's money boxes, from a single typed text up
 * to a whole sheet about to be stored. The tests are table-driven: a slot ending in _data fills
 * rows, and the slot of the same name runs once for each row and compares the result with the
 * expected columns, so the two must be renamed together. The save checks start from a sheet that
 * passes and break it with small textual changes. Nothing is carried from one row to the next.
 */
#include "helpers/MyHelper.h"
#include "receipts/ReceiptAmounts.h"

#include <QRegularExpression>
#include <QTest>

using namespace ReceiptAmounts;

// QTest::addColumn and QFETCH pass values through Qt's meta-type system, so the enums used as
// columns are declared to it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ReceiptAmounts::BoxKind)
Q_DECLARE_METATYPE(ReceiptAmounts::Problem)
Q_DECLARE_METATYPE(ReceiptAmounts::Field)

namespace {

// Fills the fixed array that ComputeTotals takes from a list of any length. Missing items stay
// null strings, which count as empty boxes; texts beyond kItemCount are dropped.
std::array<QString, kItemCount> Items(const QStringList& texts) {
    std::array<QString, kItemCount> items;
    for (int n = 0; n < kItemCount && n < texts.size(); ++n)
        items[n] = texts.at(n);
    return items;
}

QStringList List(const std::array<QString, 8>& digits) {
    return QStringList(digits.begin(), digits.end());
}

// A receipt that can be stored: 保教费 1200 and 伙食费 300.5, reduced by 100, paid in full, for 李新.
Sheet GoodSheet() {
    Sheet sheet;
    const char* const captions[kItemCount] = {"保教费", "伙食费", "住宿费",     "校车接送费",
                                              "园服费", "资料费", "生活用品费", "保险费"};
    for (int n = 0; n < kItemCount; ++n)
        sheet.items[n].caption = QString::fromUtf8(captions[n]);
    sheet.items[0].text = QStringLiteral("1200");
    sheet.items[1].text = QStringLiteral("300.5");
    // The figures agree: 1200 + 300.5 = 1500.5, less 100 is 1400.5, and with 1400.5 prepaid 0 is
    // left. The items from index 2 on stay blank.
    sheet.total = {QStringLiteral("应收"), QStringLiteral("1500.5")};
    sheet.discount = {QStringLiteral("减免"), QStringLiteral("100")};
    sheet.actual = {QStringLiteral("实收"), QStringLiteral("1400.5")};
    sheet.prepay = {QStringLiteral("预付"), QStringLiteral("1400.5")};
    sheet.unpay = {QStringLiteral("未收"), QStringLiteral("0")};
    sheet.studentName = {QStringLiteral("姓名"), QStringLiteral("李新")};
    return sheet;
}

// "item2=0.126" sets the text of item 2; "item2:午餐费" renames it; likewise total, discount, actual,
// prepay, unpay and name.
void Apply(Sheet& sheet, const QString& change) {
    // The first separator splits the change, so the value may hold further ones: "name:学生:" sets
    // the caption "学生:". The value is not trimmed, which lets "unpay=  " put blanks into a box.
    const qsizetype at = change.indexOf(QRegularExpression(QStringLiteral("[=:]")));
    const QString name = change.left(at);
    const bool caption = change[at] == u':';
    const QString value = change.mid(at + 1);
    Box* box = nullptr;
    // Item numbers count from 1 in a change and from 0 in the array: "item8" reaches items[7].
    // They must lie between 1 and kItemCount.
    if (name.startsWith(QStringLiteral("item")))
        box = &sheet.items[name.mid(4).toInt() - 1];
    else if (name == QStringLiteral("total"))
        box = &sheet.total;
    else if (name == QStringLiteral("discount"))
        box = &sheet.discount;
    else if (name == QStringLiteral("actual"))
        box = &sheet.actual;
    else if (name == QStringLiteral("prepay"))
        box = &sheet.prepay;
    else if (name == QStringLiteral("unpay"))
        box = &sheet.unpay;
    else if (name == QStringLiteral("name"))
        box = &sheet.studentName;
    // An unknown name leaves box null. QVERIFY2 then marks the test as failed and returns, but
    // from Apply alone: the calling test carries on with the sheet unchanged.
    QVERIFY2(box, qPrintable(change));
    (caption ? box->caption : box->text) = value;
}

} // namespace

class TestReceiptAmounts : public QObject {
    Q_OBJECT

private slots:
    // What the key filter lets into a box.
    void amountInput_data() {
        // The filter accepts text that may still become an amount, so it is looser than
        // CheckAmount: "-" and "1-5" pass here and are NotNumber there. In these rows a text may
        // have one dot, one minus in any place and two digits after the dot. The minus is not
        // counted as a digit, so "1.-23" passes and "0.126" does not.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typeable");
        const struct {
            const char* text;
            bool typeable;
        } cases[] = {
            {"", true},       {"1200", true},   {"1200.5", true}, {"0.12", true},  {".12", true},
            {"-", true},      {".", true},      {"1-5", true},    {"1.2-", true},  {"-0.99", true},
            {"0.126", false}, {"1.234", false}, {"1..2", false},  {"1.2.", false}, {"1--", false},
            {"--5", false},   {"12a", false},   {" 12", false},   {"12 ", false},  {"1e5", false},
            {"1,000", false}, {"１２", false},  {"+12", false},   {"1.2-3", true}, {"1.-23", true},
        };
        for (const auto& c : cases)
            QTest::addRow("\"%s\"", c.text) << QString::fromUtf8(c.text) << c.typeable;
    }
    void amountInput() {
        QFETCH(QString, text);
        QFETCH(bool, typeable);
        QCOMPARE(IsAmountInput(text), typeable);
    }

    // Where two problems apply, the table fixes which is reported: "1234567.891" is too large and
    // has three decimals, and TooManyDecimals wins. Decimals are counted as written, so "1.000" is
    // refused although its value is whole. Leading zeros take no box: "000999999" fits.
    void checkAmount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<BoxKind>("kind");
        QTest::addColumn<Problem>("problem");
        const struct {
            const char* text;
            BoxKind kind;
            Problem problem;
        } cases[] = {
            {"", BoxKind::Item, Problem::None},
            {"   ", BoxKind::Amount, Problem::None},
            {" 12.5 ", BoxKind::Item, Problem::None},
            {"12.50", BoxKind::Item, Problem::None},
            {"12.", BoxKind::Item, Problem::None},
            {"1-5", BoxKind::Item, Problem::NotNumber},
            {"-", BoxKind::Item, Problem::NotNumber},
            {".", BoxKind::Amount, Problem::NotNumber},
            {"1e5", BoxKind::Amount, Problem::NotNumber},
            {"0.126", BoxKind::Item, Problem::TooManyDecimals},
            {"1.000", BoxKind::Amount, Problem::TooManyDecimals},
            {"1234567.891", BoxKind::Item, Problem::TooManyDecimals},
            // Items: 十万 … 分; a "-" takes a box of its own.
            {"999999.99", BoxKind::Item, Problem::None},
            {"000999999", BoxKind::Item, Problem::None},
            {"1000000", BoxKind::Item, Problem::TooLarge},
            {"1234567", BoxKind::Item, Problem::TooLarge},
            {"-99999.99", BoxKind::Item, Problem::None},
            {"-100000", BoxKind::Item, Problem::TooLarge},
            {"-0.5", BoxKind::Item, Problem::None},
            {"-000000", BoxKind::Item, Problem::None},
            // The five amounts: their capital boxes end at 十万, the sign is written in words.
            {"999999.99", BoxKind::Amount, Problem::None},
            {"-999999.99", BoxKind::Amount, Problem::None},
            {"1000000", BoxKind::Amount, Problem::TooLarge},
            {"-1000000", BoxKind::Amount, Problem::TooLarge},
            {"99999999999999999999999999999999999999", BoxKind::Amount, Problem::TooLarge},
        };
        for (const auto& c : cases) {
            QTest::addRow("%s \"%s\"", c.kind == BoxKind::Item ? "item" : "amount", c.text)
                << QString::fromUtf8(c.text) << c.kind << c.problem;
        }
    }
    void checkAmount() {
        QFETCH(QString, text);
        QFETCH(BoxKind, kind);
        QFETCH(Problem, problem);
        QCOMPARE(CheckAmount(text, kind), problem);
        // The message names the box and says what is wrong; none without a problem.
        const QString message = ProblemMessage(CheckAmount(text, kind), QStringLiteral("午餐费"), text, kind);
        QCOMPARE(message.isEmpty(), problem == Problem::None);
        // ProblemMessage adds 金额 to the caption and quotes the text without outer blanks. The full
        // wording is compared in checkBeforeSave.
        if (problem != Problem::None)
            QVERIFY2(message.startsWith(QStringLiteral("午餐费金额“") + text.trimmed() + QStringLiteral("”")),
                     qPrintable(message));
    }

    // The eight digit boxes of an item, 十万 to 分: exactly the stored digit columns, or nothing at all.
    void itemDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("digits");
        const QStringList none(8, QString());
        // The digits are aligned to the right, 角 and 分 last, with ￥ directly before the number:
        // 1200 becomes 120000 in boxes 2 to 7, ￥ goes into box 1 and box 0 stays blank.
        QTest::newRow("1200") << "1200" << QStringList{"", "￥", "1", "2", "0", "0", "0", "0"};
        QTest::newRow("1200.5") << " 1200.5" << QStringList{"", "￥", "1", "2", "0", "0", "5", "0"};
        QTest::newRow("0") << "0" << QStringList{"", "", "", "", "￥", "0", "0", "0"};
        // Eight digits leave no box for ￥, so it is dropped. The same happens to -99999.99, where
        // the minus takes the first box.
        QTest::newRow("six integer digits")
            << "999999.99" << QStringList{"9", "9", "9", "9", "9", "9", "9", "9"};
        QTest::newRow("negative") << "-99999.99" << QStringList{"-", "9", "9", "9", "9", "9", "9", "9"};
        QTest::newRow("-12.3") << "-12.3" << QStringList{"", "", "￥", "-", "1", "2", "3", "0"};
        QTest::newRow("empty") << "" << none;
        QTest::newRow("not a number") << "1-5" << none;
        QTest::newRow("three decimals") << "0.126" << none;
        QTest::newRow("a million") << "1234567" << none;
    }
    void itemDigits() {
        QFETCH(QString, text);
        QFETCH(QStringList, digits);
        QCOMPARE(List(ItemDigits(text)), digits);
    }

    // ComputeTotals adds up the items, subtracts the reduction to get the actual amount and takes
    // that amount as prepaid in full, hence the "0" unpaid: 1500.5 - 100 = 1400.5, given twice.
    void totals_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QStringList>("totals"); // total, actual, prepay, unpay
        QTest::newRow("items and a reduction")
            << QStringList{"1200", "300.5"} << "100" << QStringList{"1500.5", "1400.5", "1400.5", "0"};
        QTest::newRow("every item, spread out") << QStringList{"1", "", "2.5", "", "", "", "", " 3 "} << "0"
                                                << QStringList{"6.5", "6.5", "6.5", "0"};
        QTest::newRow("nothing") << QStringList{} << "" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("no reduction counts 0")
            << QStringList{"1200.5", "1"} << "" << QStringList{"1201.5", "1201.5", "1201.5", "0"};
        // A box that holds no amount shows no digits and is not added: nothing on screen disagrees.
        QTest::newRow("an item that is no number")
            << QStringList{"1200.5", "1-5"} << "" << QStringList{"1200.5", "1200.5", "1200.5", "0"};
        // The item is left out as a whole and not rounded in: the total is 100, not 100.13.
        QTest::newRow("an item with three decimals")
            << QStringList{"100", "0.126"} << "" << QStringList{"100", "100", "100", "0"};
        QTest::newRow("an item too large")
            << QStringList{"100", "1234567"} << "" << QStringList{"100", "100", "100", "0"};
        QTest::newRow("a reduction larger than the total")
            << QStringList{"1500"} << "2000" << QStringList{"1500", "-500", "-500", "0"};
        // The total does not depend on the reduction and is still given. The three figures that do
        // come back empty; counting "1-" as 0 would show 1500 as the amount due.
        QTest::newRow("a reduction that is no number")
            << QStringList{"1500"} << "1-" << QStringList{"1500", "", "", ""};
        QTest::newRow("binary fractions do not show")
            << QStringList{"0.1", "0.2"} << "0.01" << QStringList{"0.3", "0.29", "0.29", "0"};
        // Eight full items add up to more than the boxes of a total hold: shown, to be refused when stored.
        QTest::newRow("more than the totals' boxes")
            << QStringList(8, "999999.99") << "" << QStringList{"7999999.92", "7999999.92", "7999999.92", ""};
    }
    void totals() {
        QFETCH(QStringList, items);
        QFETCH(QString, discount);
        QFETCH(QStringList, totals);
        // In the last row 8 × 999999.99 = 7999999.92 is given as prepaid, yet unpay is empty.
        // ComputeUnpaid likewise returns an empty text for a prepaid amount above 999999.99.
        const Totals computed = ComputeTotals(Items(items), discount);
        QCOMPARE(QStringList({computed.total, computed.actual, computed.prepay, computed.unpay}), totals);
    }

    // Blanks count differently on the two sides: an empty prepay is 0 and leaves the whole 1400.5
    // unpaid, while an empty actual amount gives no result at all.
    void unpaid_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("prepay");
        QTest::addColumn<QString>("unpay");
        QTest::newRow("part paid") << "1400.5"
                                   << "1000"
                                   << "400.5";
        QTest::newRow("nothing paid") << "1400.5"
                                      << ""
                                      << "1400.5";
        QTest::newRow("paid more") << "100"
                                   << "150"
                                   << "-50";
        QTest::newRow("prepaid no number") << "1400.5"
                                           << "1-"
                                           << "";
        QTest::newRow("prepaid too large") << "1400.5"
                                           << "1000000"
                                           << "";
        QTest::newRow("no actual amount") << ""
                                          << "5"
                                          << "";
        // In doubles 0.3 - 0.1 is 0.19999999999999998, so an unrounded result would fail here.
        QTest::newRow("binary fractions") << "0.3"
                                          << "0.1"
                                          << "0.2";
    }
    void unpaid() {
        QFETCH(QString, actual);
        QFETCH(QString, prepay);
        QFETCH(QString, unpay);
        QCOMPARE(ComputeUnpaid(actual, prepay), unpay);
    }

    // Zero, an empty text and a non-number give no capitals. A negative amount gives a notice in
    // their place, which does not stop it from being stored: checkBeforeSave accepts a negative
    // actual amount.
    void capitals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitals");
        // The zero tens and units are passed over without a 零 before 元. Below one yuan 元 goes too,
        // so 0.05 is just 伍分.
        QTest::newRow("1400.5") << "1400.5"
                                << "壹仟肆佰元伍角";
        QTest::newRow("0.05") << " 0.05 "
                              << "伍分";
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("negative") << "-400"
                                  << "不能为负数";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no number") << "1-5"
                                   << "";
    }
    void capitals() {
        QFETCH(QString, text);
        QFETCH(QString, capitals);
        QCOMPARE(CapitalText(text), capitals);
    }

    // The checks before a receipt is stored: the first box that is wrong, named by its caption.
    void checkBeforeSave_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<bool>("newReceipt"); // CheckBeforeSave; otherwise CheckAmounts (a modification)
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("message");
        // Field::Item and -1 are fillers here: checkBeforeSave returns before it compares them
        // when nothing is refused.
        const auto ok = [](const char* name, const QStringList& changes, bool newReceipt = true) {
            QTest::newRow(name) << changes << newReceipt << false << Field::Item << -1 << QString();
        };
        // For Field::Item, item is the index from 0, so a change to "item8" is expected as 7. The
        // other boxes have -1.
        const auto no = [](const char* name, const QStringList& changes, Field field, int item,
                           const char* message, bool newReceipt = true) {
            QTest::newRow(name) << changes << newReceipt << true << field << item
                                << QString::fromUtf8(message);
        };
        ok("a good receipt", {});
        ok("a good receipt, modified", {}, false);
        no("an item that is no number", {"item1=1-5"}, Field::Item, 0,
           "保教费金额“1-5”不是数字，请改正后再保存。");
        no("the caption on screen names the item", {"item2:午餐费", "item2=0.126"}, Field::Item, 1,
           "午餐费金额“0.126”超过两位小数：收据上的金额只到分，请改正后再保存。");
        no("an item too large", {"item8=1234567"}, Field::Item, 7,
           "保险费金额“1234567”太大，收据上的数字格放不下（收费项目的金额须在 -99999.99 到 999999.99 之间），"
           "请改正后再保存。");
        // The order of the boxes decides, not that of the changes: item5 is broken first, yet
        // item3 is reported.
        no("the first of two", {"item5=1-", "item3=."}, Field::Item, 2,
           "住宿费金额“.”不是数字，请改正后再保存。");
        no("a total too large", {"total=1500000"}, Field::Total, -1,
           "应收金额“1500000”太大，收据上的数字格放不下（应收、减免、实收、预付、未收须在 -999999.99 到 "
           "999999.99 "
           "之间），请改正后再保存。");
        // The empty figures are what ComputeTotals gives for a reduction it cannot read. An empty
        // actual amount is refused too, so this row fixes that the reduction is checked first and
        // the message points at the cause.
        no("a reduction that is no number", {"discount=1-", "actual=", "prepay=", "unpay="}, Field::Discount,
           -1, "减免金额“1-”不是数字，请改正后再保存。");
        no("a caption ending in 金额 gets no second one", {"discount:减免金额", "discount=-"},
           Field::Discount, -1, "减免金额“-”不是数字，请改正后再保存。");
        no("an empty actual amount", {"actual="}, Field::Actual, -1, "实收没有金额，请检查后再保存。");
        no("prepaid with three decimals", {"prepay=1.005"}, Field::Prepay, -1,
           "预付金额“1.005”超过两位小数：收据上的金额只到分，请改正后再保存。");
        no("an empty unpaid amount", {"unpay=  "}, Field::Unpay, -1, "未收没有金额，请检查后再保存。");
        ok("no reduction, nothing prepaid", {"discount=", "prepay=", "unpay=1500.5", "actual=1500.5"});
        ok("a negative actual amount is stored",
           {"discount=2000", "actual=-499.5", "prepay=-499.5", "unpay=0"});
        // GoodSheet's prepay of 1400.5 stays although actual is now -5 and unpay 0. The row still
        // passes, because the boxes are not checked against each other.
        ok("a negative total is stored", {"item1=-5", "item2=", "total=-5", "discount=0", "actual=-5"});
        // The amounts come first, then the name, then the total.
        no("an item before the name", {"item1=1-5", "name="}, Field::Item, 0,
           "保教费金额“1-5”不是数字，请改正后再保存。");
        no("no name", {"name="}, Field::StudentName, -1, "请输入姓名");
        no("blanks for a name", {"name=  "}, Field::StudentName, -1, "请输入姓名");
        no("the name's caption without its colon", {"name:学生:", "name="}, Field::StudentName, -1,
           "请输入学生");
        // Zero is refused while the -5 above is accepted. The message says 合计 and not the box's
        // caption 应收.
        no("a total of 0", {"item1=", "item2=", "total=0", "discount=0", "actual=0", "prepay=0"},
           Field::Total, -1, "合计不能为零");
        // A modification checks the amounts only.
        ok("a modification without a name", {"name="}, false);
        no("a modification with an item that is no number", {"item1=1-5"}, Field::Item, 0,
           "保教费金额“1-5”不是数字，请改正后再保存。", false);
    }
    void checkBeforeSave() {
        QFETCH(QStringList, changes);
        QFETCH(bool, newReceipt);
        QFETCH(bool, refused);
        QFETCH(Field, field);
        QFETCH(int, item);
        QFETCH(QString, message);
        Sheet sheet = GoodSheet();
        for (const QString& change : changes)
            Apply(sheet, change);
        const std::optional<Refusal> refusal = newReceipt ? CheckBeforeSave(sheet) : CheckAmounts(sheet);
        QCOMPARE(refusal.has_value(), refused);
        // A failed QCOMPARE above has already returned, so an empty refusal here means one was
        // expected. The accesses below need a value to be present.
        if (!refusal)
            return;
        QCOMPARE(refusal->message, message);
        QCOMPARE(refusal->field, field);
        QCOMPARE(refusal->item, item);
    }
};

// Creates no application object, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(TestReceiptAmounts)
#include "tst_receiptamounts.moc"
