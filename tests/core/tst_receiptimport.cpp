// The receipt import without windows: what a row becomes, which rows are left out and why, and the import
// loop's transactions, cancel and failures; then the command line through the built program.
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "receipts/ImportTable.h"
#include "receipts/ReceiptImport.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptRecord.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/FaultRun.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

using Cells = QHash<QString, QString>;

// A sheet row of 31 cells: a plain receipt, with the given fields changed.
QStringList ReceiptCells(const Cells& changed = {}) {
    // Fields without an entry, such as ChargeBegin, Weixin or Item3, come out as empty cells,
    // which the import must accept. The set is consistent in itself: 1200 and 300 for the items
    // make up the total of 1500.
    static const Cells plain = {{"ReceiptNo", "R-0001"},
                                {"ReceiptDate", "2026-03-02 09:30:00"},
                                {"Total", "1500"},
                                {"Discount", "0"},
                                {"Actual", "1500"},
                                {"Prepay", "1500"},
                                {"Unpay", "0"},
                                {"Grade", "小一班"},
                                {"StudentName", "张小明"},
                                {"Term", "2026春"},
                                {"Sex", "男"},
                                {"InDate", "2025-09-01"},
                                {"Item1", "1200"},
                                {"Item2", "300"},
                                {"Paytype", "现金"},
                                {"Accountant", "王会计"},
                                {"Payee", "李出纳"},
                                {"Creator", "赵老师"}};
    QStringList cells;
    // The order of cells comes from the import's own column list, since the import goes by
    // position and not by caption. Testing contains() first lets a test blank a cell: {"InDate",
    // ""} gives an empty cell and not the plain date. A key has to match the column's field
    // exactly, as in ReceiptNo, or the change has no effect.
    for (const ImportTable::Column& column : ReceiptImport::Columns())
        cells.append(changed.contains(column.field) ? changed.value(column.field)
                                                    : plain.value(column.field));
    return cells;
}

// Under the date column this row holds the words 制单日期. That is why it is refused as an unreadable
// date when a test imports it as data.
QStringList TitleRow() {
    QStringList cells;
    for (const ImportTable::Column& column : ReceiptImport::Columns())
        cells.append(column.caption);
    return cells;
}

// A sheet of numbered receipts R-0001 … after the title row.
QList<QStringList> Sheet(int count) {
    // The title takes index 0, so rows[i] is receipt number i: rows[2] is R-0002. Tests that alter
    // one row rely on this. The number is padded to four digits, so 7 becomes R-0007 and 10
    // becomes R-0010.
    QList<QStringList> rows{TitleRow()};
    for (int i = 1; i <= count; ++i)
        rows.append(ReceiptCells({{"ReceiptNo", QStringLiteral("R-%1").arg(i, 4, 10, QLatin1Char('0'))}}));
    return rows;
}

// Sorting by Id gives the order in which the rows went in, which lets a test check the sequence as
// well as the set. Numbers are returned as stored, blanks included.
QStringList StoredNumbers() {
    ResultSet rows;
    GetQuery(rows, "select ReceiptNO from tb_ReceiptMain order by Id");
    QStringList numbers;
    for (rows.First(); !rows.Eof(); rows.Next())
        numbers.append(rows.AsString("ReceiptNO"));
    return numbers;
}

// Writes past the import, so a test can have receipts in place that the import did not make. A
// live receipt gets a null in IsDeleted and a binned one gets 1.
bool StoreReceipt(const QString& number, bool binned = false) {
    return ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Total, IsDeleted) values (?, "
                   "'2025-01-01 08:00:00', 1, ?)",
                   {number, binned ? QVariant(1) : QVariant()});
}

// Gives texts such as "3:重复：…". Rows are counted from the first one below the title, so a first
// row that is imported as data has the number 0.
QStringList Reasons(const ImportTable::Result& result) {
    QStringList reasons;
    for (const ImportTable::Skipped& skipped : result.notStored)
        reasons.append(QStringLiteral("%1:%2").arg(skipped.number).arg(skipped.reason));
    return reasons;
}

// The sheet as a workbook of text cells (amounts as numbers), written by our own writer.
class RowsSheet : public SheetSource {
public:
    // Keeps its own list, so a temporary such as Sheet(2) may be passed in. The list must hold at
    // least the title row, because the column count and the headers are read from it.
    explicit RowsSheet(const QList<QStringList>& rows) : m_rows(rows) {}
    int RowCount() const override { return int(m_rows.size()) - 1; }
    int ColumnCount() const override { return int(m_rows.first().size()); }
    QString Header(int column) const override { return m_rows.first().at(column); }
    // The title is served by Header(), so sheet row 0 is list row 1. An amount column that parses
    // as a number is written as one, and 1500 becomes a number cell. A phone number or QQ number
    // parses just as well but stays text, because the column's taking decides and not the look of
    // the value.
    SheetCell Cell(int row, int column) const override {
        const QString text = m_rows.at(row + 1).at(column);
        const ImportTable::Taking taking = ReceiptImport::Columns().at(column).taking;
        bool number = false;
        const double value = text.toDouble(&number);
        if (number && (taking == ImportTable::Taking::Amount || taking == ImportTable::Taking::ItemAmount))
            return SheetCell::Number(value);
        return text.isEmpty() ? SheetCell::Empty() : SheetCell::Text(text);
    }

private:
    QList<QStringList> m_rows;
};

// The platform name is one that does not exist, so the program cannot start if it tries to open a
// display. The tests thereby prove that the command line works without one.
ProgramRun RunProgram(const QStringList& arguments) {
    return ::RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments, QStringLiteral("no-such-platform"));
}

} // namespace

// The tests run from the import function outwards: what one row turns into, then the transactions
// around many rows, then the built program. Most hand ReceiptImport::Import a list made by Sheet
// or ReceiptCells and compare three things: the result, its text line and what the table really
// holds.
class TestReceiptImport : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each starts with no receipts stored and Ids
    // and counts from one row cannot reach the next. A failure here makes Qt Test skip the test
    // that would follow.
    void init() {
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
    }
    // The database goes first and the prompt is asked afterwards, so a message raised while the
    // database is being closed would be counted too.
    void cleanup() {
        m_db.reset();
        QCOMPARE(m_prompt->Messages().size(), 0); // an import speaks through its result, never a box
        m_prompt.reset();
    }

    // The same sheet twice: the second time every row is a duplicate. Without the title box the sheet's
    // first row is a row like the others (here its date cannot be read, so it is left out and said why).
    void importsSheetTwice_data() {
        // The total in the result line counts the rows below the first one, whether or not the
        // first is imported. With the title box off, the number of stored rows can therefore be
        // larger than the total.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("title");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<QStringList>("firstReasons");

        // The plain case: three receipts go in, and on the second run the same three are
        // duplicates.
        QTest::newRow("title row skipped") << Sheet(3) << true << QStringList{"R-0001", "R-0002", "R-0003"}
                                           << "导入结果: 总数 3，成功 3，重复 0"
                                           << "导入结果: 总数 3，成功 0，重复 3" << QStringList();
        QTest::newRow("title row imported too")
            << Sheet(3) << false << QStringList{"R-0001", "R-0002", "R-0003"}
            << "导入结果: 总数 3，成功 3，重复 0"
            << "导入结果: 总数 3，成功 0，重复 3" << QStringList{"0:日期无法识别：制单日期“制单日期”"};
        // A first row that has a readable date is a receipt like any other. Its number is the word
        // 单据编号 and its total the word 应收, which is read as 0. Two receipts are stored against a
        // total of 1.
        QList<QStringList> titleWithDate = Sheet(1);
        titleWithDate[0] = ReceiptCells({{"ReceiptNo", "单据编号"}, {"Total", "应收"}});
        QTest::newRow("title row with a date: stored, its amounts 0")
            << titleWithDate << false << QStringList{"单据编号", "R-0001"}
            << "导入结果: 总数 1，成功 2，重复 0"
            << "导入结果: 总数 1，成功 0，重复 2" << QStringList();
        // The list holds one row without a single cell, the state of a table into which nothing
        // was loaded. Reading it must not reach past its end: cells that are not there count as
        // empty.
        QTest::newRow("nothing loaded, title box ticked")
            << QList<QStringList>{{}} << true << QStringList() << "导入结果: 总数 0，成功 0，重复 0"
            << "导入结果: 总数 0，成功 0，重复 0" << QStringList();
        // The empty row lacks a date as well as a number, yet it is reported as a duplicate. The
        // number is examined before the date, and a row is reported for one reason alone.
        QTest::newRow("nothing loaded, the empty first row is a duplicate")
            << QList<QStringList>{{}} << false << QStringList() << "导入结果: 总数 0，成功 0，重复 1"
            << "导入结果: 总数 0，成功 0，重复 1" << QStringList{"0:重复：单据编号为空"};
    }
    void importsSheetTwice() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, title);
        QFETCH(QStringList, stored);
        QFETCH(QString, firstLine);
        QFETCH(QString, secondLine);
        QFETCH(QStringList, firstReasons);

        const ImportTable::Result first = ReceiptImport::Import(rows, title);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(ImportTable::ResultLine(first), firstLine);
        QCOMPARE(Reasons(first), firstReasons);
        QCOMPARE(StoredNumbers(), stored);

        // Nothing is removed between the two runs, so every number stored by the first must be
        // recognised by the second. StoredNumbers() has to stay the same to the last entry; the
        // counts in the result line would not show a row stored twice by mistake.
        const ImportTable::Result second = ReceiptImport::Import(rows, title);
        QCOMPARE(ImportTable::ResultLine(second), secondLine);
        QCOMPARE(StoredNumbers(), stored);
    }

    // Which numbers count as duplicates: the number is compared exactly as written, bound (never part of
    // the statement), against every stored receipt, those in the recycle bin too.
    void duplicateNumbers_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("reason");

        QTest::newRow("empty") << "" << false << "重复：单据编号为空";
        // Blanks alone count as no number at all, although blanks next to other characters are
        // kept and make a different number, as the cases below with A-1 show.
        QTest::newRow("blanks only") << "   " << false << "重复：单据编号为空";
        QTest::newRow("stored") << "A-1" << false << "重复：单据编号“A-1”已存在";
        QTest::newRow("in the recycle bin") << "BIN-1" << false << "重复：单据编号“BIN-1”已存在";
        QTest::newRow("trailing blanks are another number") << "A-1  " << true << "";
        QTest::newRow("leading blank is another number") << " A-1" << true << "";
        QTest::newRow("a quote") << "O'1" << true << "";
        // Text that would end the statement or widen its condition has to be stored as it stands.
        // If it were pasted into the SQL, this case would empty the table and the next one would
        // match A-1 and be taken for a duplicate.
        QTest::newRow("a statement") << "X'; delete from tb_ReceiptMain; --" << true << "";
        QTest::newRow("a quote matching all if pasted") << "A-1' or '1'='1" << true << "";
    }
    void duplicateNumbers() {
        QFETCH(QString, number);
        QFETCH(bool, stored);
        QFETCH(QString, reason);
        // Both receipts are in place before the import, one live and one binned, so every case
        // runs against the same two numbers.
        QVERIFY(StoreReceipt("A-1"));
        QVERIFY(StoreReceipt("BIN-1", /*binned=*/true));

        const ImportTable::Result result =
            ReceiptImport::Import({TitleRow(), ReceiptCells({{"ReceiptNo", number}})}, true);
        QCOMPARE(result.success, stored ? 1 : 0);
        QCOMPARE(result.duplicates, stored ? 0 : 1);
        QCOMPARE(Reasons(result), stored ? QStringList() : QStringList{"1:" + reason});
        // The imported number stands last because its Id is the highest. Comparing the whole list
        // also shows that the two earlier receipts are still there.
        QCOMPARE(StoredNumbers(),
                 stored ? QStringList({"A-1", "BIN-1", number}) : QStringList({"A-1", "BIN-1"}));
        // The number, once stored, is a duplicate the next time, as written.
        if (stored)
            QCOMPARE(
                ReceiptImport::Import({TitleRow(), ReceiptCells({{"ReceiptNo", number}})}, true).duplicates,
                1);
    }

    // An amount is read as a number rounded to the cent, then stored with nine decimals and every derived
    // column made by the record's own routines from that cent amount, as the editor makes them.
    void amounts_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("cents"); // what the editor's box would hold
        QTest::addColumn<QString>("capital");

        // The capital text follows the amount rounded to the cent: 12.5 is read as 12.50 and
        // written out as twelve yuan and five jiao, with no 整 at the end because there are jiao.
        QTest::newRow("12.5") << "12.5" << 12.5 << "12.50"
                              << "壹拾贰元伍角";
        // A cell that is not a number does not keep the receipt out. It is stored with the amount
        // 0, and the capital text stays empty.
        QTest::newRow("a word") << "一百元" << 0.0 << "0"
                                << "";
        // Digits grouped as a spreadsheet shows them ("as shown" in a CSV file); any other comma is no
        // number.
        QTest::newRow("grouped, two decimals") << "3,280.00" << 3280.0 << "3280.00"
                                               << "叁仟贰佰捌拾元整";
        QTest::newRow("grouped, no decimals") << "1,200" << 1200.0 << "1200.00"
                                              << "壹仟贰佰元整";
        // The sign is kept in the stored amount, while the capital text becomes the remark that it
        // cannot be negative.
        QTest::newRow("grouped, negative") << "-1,000.50" << -1000.5 << "-1000.50"
                                           << "不能为负数";
        // The blanks are cut off, both commas separate groups of three, and 1234567.895 is rounded
        // to 1234567.90.
        QTest::newRow("grouped twice, blanks around, rounded")
            << " 1,234,567.895 " << 1234567.9 << "1234567.90"
            << "壹佰贰拾叁万肆仟伍佰陆拾柒元玖角";
        // Taking the comma for a decimal point would give 0.5 here, and dropping it would give 5.
        // Neither is allowed: where the commas do not mark groups of three digits, the amount is
        // 0.
        QTest::newRow("a decimal comma") << "0,5" << 0.0 << "0"
                                         << "";
        QTest::newRow("a group of two") << "1,00" << 0.0 << "0"
                                        << "";
        QTest::newRow("a group of four") << "12,3456" << 0.0 << "0"
                                         << "";
        QTest::newRow("a comma in the decimals") << "1,000.000,5" << 0.0 << "0"
                                                 << "";
        QTest::newRow("a leading comma") << ",100" << 0.0 << "0"
                                         << "";
        QTest::newRow("a full-width comma") << "1，000" << 0.0 << "0"
                                            << "";
        QTest::newRow("empty") << "" << 0.0 << "0"
                               << "";
        QTest::newRow("blanks around") << " 88 " << 88.0 << "88.00"
                                       << "捌拾捌元整";
        QTest::newRow("third decimal rounds up") << "0.125" << 0.13 << "0.13"
                                                 << "壹角叁分";
        QTest::newRow("third decimal below five") << "0.124" << 0.12 << "0.12"
                                                  << "壹角贰分";
        // As a binary double 2.675 lies slightly below its written value, so rounding the double
        // would end at 2.67. The expected 2.68 can only come from rounding the decimal digits.
        QTest::newRow("2.675 on its digits") << "2.675" << 2.68 << "2.68"
                                             << "贰元陆角捌分";
        // A spreadsheet reader may hand over 1200.5 with an error in the last digits. Rounding to
        // the cent brings it back to 1200.50.
        QTest::newRow("a reader's 15 digits") << "1200.49999999999" << 1200.5 << "1200.50"
                                              << "壹仟贰佰元伍角";
        // A half is rounded away from zero on both sides: 0.125 gives 0.13 and -0.125 gives -0.13,
        // not -0.12.
        QTest::newRow("negative, half away from zero") << "-0.125" << -0.13 << "-0.13"
                                                       << "不能为负数";
        // Raising the last cent runs through every nine and adds a digit in front: 999.995 becomes
        // 1000.00.
        QTest::newRow("carry through nines") << "999.995" << 1000.0 << "1000.00"
                                             << "壹仟元整";
    }
    void amounts() {
        QFETCH(QString, cell);
        QFETCH(double, stored);
        QFETCH(QString, cents);
        QFETCH(QString, capital);

        QStringList rowCells = ReceiptCells();
        // Puts the same text into every column that the import takes as an amount, whatever its
        // name. An amount column added later is covered without a change here.
        for (int i = 0; i < rowCells.size(); ++i) {
            const ImportTable::Taking taking = ReceiptImport::Columns().at(i).taking;
            if (taking == ImportTable::Taking::Amount || taking == ImportTable::Taking::ItemAmount)
                rowCells[i] = cell;
        }
        const ImportTable::Result result = ReceiptImport::Import({TitleRow(), rowCells}, true);
        QCOMPARE(result.success, 1);

        // What the editor stores for the cent amount typed into every box.
        TReceiptMain expected;
        // Builds a second record from the rounded text with the same routines that derive the
        // split digits and capital texts for the editor. The import has to agree with it in every
        // derived column.
        for (ReceiptAmount amount : {ReceiptAmount::Total, ReceiptAmount::Discount, ReceiptAmount::Actual,
                                     ReceiptAmount::Prepay, ReceiptAmount::Unpay})
            QVERIFY(DeriveAmount(expected, amount, cents));
        for (int n = 1; n <= 8; ++n)
            DeriveItem(expected, n, cents);

        ResultSet row;
        QVERIFY(GetQuery(row, "select * from tb_ReceiptMain"));
        QCOMPARE(row.RecordCount(), 1);
        row.First();
        // Goes through the columns of the insert statement and keeps those whose names begin like
        // an amount, which takes in the amounts and what is derived from them. The others, such as
        // the date and the names, belong to other tests.
        for (const ReceiptColumn& column : InsertColumns()) {
            if (!column.name.startsWith("Item") && !column.name.startsWith("Total") &&
                !column.name.startsWith("Discount") && !column.name.startsWith("Actual") &&
                !column.name.startsWith("Prepay") && !column.name.startsWith("Unpay"))
                continue;
            // Amounts are compared as numbers, since their stored text has nine decimals. Derived
            // columns are texts and must match character for character.
            if (column.amount)
                QCOMPARE(row.AsFloat(column.name), stored);
            else
                QCOMPARE(row.AsString(column.name), *ReceiptField(expected, column.name));
        }
        // The record above comes from the routines the import uses too, so a mistake in them would
        // show on both sides and go unnoticed. This text is written out by hand in the data row
        // and would reveal it.
        QCOMPARE(row.AsString("TotalBig"), capital);
        // Brings both texts into one form before comparing: 12.50 and 12.500000000 are the same
        // amount and must not differ here.
        QCOMPARE(CanonicalAmountText(row.AsString("Total")), CanonicalAmountText(cents));
    }

    // One amount followed down to its single digits, with the values spelled out instead of being
    // taken from the editor's routines. Item3 gets the same amount as the total, so the two sets
    // of digit columns can be compared by eye.
    void twelveAndAHalf() {
        QStringList cells = ReceiptCells({{"Total", "12.5"}, {"Item3", "12.5"}});
        QCOMPARE(ReceiptImport::Import({TitleRow(), cells}, true).success, 1);
        ResultSet row;
        QVERIFY(GetQuery(row, "select * from tb_ReceiptMain"));
        row.First();
        QCOMPARE(CanonicalAmountText(row.AsString("Total")), QStringLiteral("12.500000000"));
        QStringList totalDigits, capitalDigits, itemDigits;
        // The columns are numbered from the right, Total1 being the cent, so counting down gives
        // the digits as they are read: ￥, 1, 2, 5, 0 for 12.50. The sign stands directly before
        // the first digit, in Total5, and Total6 beyond it stays empty.
        for (int k = 5; k >= 1; --k)
            totalDigits.append(row.AsString(QStringLiteral("Total%1").arg(k)));
        // The capital digits have no currency sign, so four columns are enough for 12.50. The
        // empty cent is written as 零 and is not left out.
        for (int k = 4; k >= 1; --k)
            capitalDigits.append(row.AsString(QStringLiteral("TotalBig%1").arg(k)));
        for (int k = 5; k >= 1; --k)
            itemDigits.append(row.AsString(QStringLiteral("Item3_%1").arg(k)));
        QCOMPARE(totalDigits, (QStringList{"￥", "1", "2", "5", "0"}));
        QCOMPARE(row.AsString("Total6"), QString());
        QCOMPARE(capitalDigits, (QStringList{"壹", "贰", "伍", "零"}));
        QCOMPARE(row.AsString("TotalBig"), QStringLiteral("壹拾贰元伍角"));
        QCOMPARE(itemDigits, (QStringList{"￥", "1", "2", "5", "0"}));
    }

    // Dates come in as the editor stores them, from the forms clerks write. A receipt date that cannot be
    // read, or none, keeps the row out (it would vanish from every date filter); an empty entry date or
    // charge period stays empty, an unreadable one keeps the row out as well.
    void dates_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored"); // empty with a reason: not stored
        QTest::addColumn<QString>("reason");

        // The receipt date is stored with a time to the second. A cell that has a date alone gets
        // 00:00:00, and one that has hours and minutes gets zero seconds.
        QTest::newRow("receipt date as the editor writes it") << "ReceiptDate"
                                                              << "2026-01-05 09:10:11"
                                                              << "2026-01-05 09:10:11"
                                                              << "";
        QTest::newRow("receipt date without zeros") << "ReceiptDate"
                                                    << "2026-1-5"
                                                    << "2026-01-05 00:00:00"
                                                    << "";
        QTest::newRow("receipt date with slashes and a time") << "ReceiptDate"
                                                              << "2026/01/05 8:30"
                                                              << "2026-01-05 08:30:00"
                                                              << "";
        QTest::newRow("receipt date with dots") << "ReceiptDate"
                                                << "2026.1.5"
                                                << "2026-01-05 00:00:00"
                                                << "";
        QTest::newRow("receipt date in Chinese") << "ReceiptDate"
                                                 << "2026年1月5日"
                                                 << "2026-01-05 00:00:00"
                                                 << "";
        QTest::newRow("receipt date as a reader's date") << "ReceiptDate"
                                                         << "2026-01-05"
                                                         << "2026-01-05 00:00:00"
                                                         << "";
        QTest::newRow("receipt date unreadable") << "ReceiptDate"
                                                 << "下周一"
                                                 << ""
                                                 << "日期无法识别：制单日期“下周一”";
        // The form is right but February has no 30th day. The row is refused, and the date is not
        // moved on into March.
        QTest::newRow("receipt date that does not exist") << "ReceiptDate"
                                                          << "2026-02-30"
                                                          << ""
                                                          << "日期无法识别：制单日期“2026-02-30”";
        // An .xls reader gives a date worked out by a formula as its serial number: refused, never a wrong
        // date.
        QTest::newRow("receipt date as a serial number") << "ReceiptDate"
                                                         << "46027"
                                                         << ""
                                                         << "日期无法识别：制单日期“46027”";
        // For the receipt date an empty cell is an error like an unreadable one, and the reason
        // shows it as an empty pair of quotes.
        QTest::newRow("receipt date empty") << "ReceiptDate"
                                            << ""
                                            << ""
                                            << "日期无法识别：制单日期“”";
        QTest::newRow("entry date with slashes") << "InDate"
                                                 << " 2025/9/1 "
                                                 << "2025-09-01"
                                                 << "";
        // Entry date and charge period are stored without a time, so a time in the cell is
        // dropped. This is the reverse of the receipt date, where a missing time is added.
        QTest::newRow("entry date with a time") << "InDate"
                                                << "2025-09-01 00:00:00"
                                                << "2025-09-01"
                                                << "";
        QTest::newRow("entry date empty") << "InDate"
                                          << ""
                                          << ""
                                          << "";
        // Blanks alone are treated like an empty cell and stored as empty text, not reported as
        // unreadable.
        QTest::newRow("entry date blanks") << "InDate"
                                           << "  "
                                           << ""
                                           << "";
        QTest::newRow("entry date unreadable") << "InDate"
                                               << "九月"
                                               << ""
                                               << "日期无法识别：入园日期“九月”";
        QTest::newRow("charge start in Chinese") << "ChargeBegin"
                                                 << "2026年3月1日"
                                                 << "2026-03-01"
                                                 << "";
        QTest::newRow("charge end with dots") << "ChargeEnd"
                                              << "2026.6.30"
                                              << "2026-06-30"
                                              << "";
        QTest::newRow("charge start empty") << "ChargeBegin"
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow("charge end unreadable") << "ChargeEnd"
                                               << "6月底"
                                               << ""
                                               << "日期无法识别：收费结束日期“6月底”";
    }
    void dates() {
        QFETCH(QString, field);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QString, reason);

        // The title row comes first, so the receipt under test is row 1, and a refusal must read
        // "1:" and then the reason.
        const ImportTable::Result result =
            ReceiptImport::Import({TitleRow(), ReceiptCells({{field, cell}})}, true);
        QCOMPARE(Reasons(result), reason.isEmpty() ? QStringList() : QStringList{"1:" + reason});
        QCOMPARE(result.success, reason.isEmpty() ? 1 : 0);
        // A row left out for its date is neither a success nor a duplicate. The result line does
        // not count it, and the list of reasons is where it appears.
        QCOMPARE(result.duplicates, 0);
        if (reason.isEmpty()) {
            ResultSet row;
            // A column name cannot be bound as a value, so it is put into the statement. It comes
            // from the data rows above, which name nothing but four columns of this table.
            QVERIFY(GetQuery(row, QStringLiteral("select %1 from tb_ReceiptMain").arg(field)));
            row.First();
            QCOMPARE(row.AsString(field), stored);
        } else {
            QCOMPARE(StoredNumbers(), QStringList());
        }
    }

    // The workbooks LibreOffice made (tests/data/spreadsheet/README.md), in every format a clerk may bring:
    // date cells and date texts in every form, amounts to the cent, a word as an amount, numbers with
    // trailing blanks, empty or made of blanks, a text with a quote, a comma and a line break.
    void importsWorkbooksOfEveryFormat_data() {
        QTest::addColumn<QString>("file");
        // The first three files differ by format, the last two by the encoding of the CSV text.
        // All five must lead to exactly the same receipts, so the test has one set of expected
        // values.
        for (const char* file :
             {"libreoffice-receipts.xls", "libreoffice-receipts.xlsx", "libreoffice-receipts.csv",
              "libreoffice-receipts-bom.csv", "libreoffice-receipts-gbk.csv"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void importsWorkbooksOfEveryFormat() {
        QFETCH(QString, file);
        const ImportTable::Sheet sheet = ImportTable::ReadSheet(QStringLiteral(TEST_DATA_DIR "/") + file);
        QVERIFY2(sheet.ok, qPrintable(sheet.error));
        const ImportTable::Result result = ReceiptImport::Import(sheet.rows, true);
        // Seven rows are 4 stored, 2 without a number and 1 with a date that does not exist. On
        // the second run at the end, the 4 stored ones join the 2 without a number, which makes 6
        // duplicates, and the bad date is still not counted.
        QCOMPARE(ImportTable::ResultLine(result), QStringLiteral("导入结果: 总数 7，成功 4，重复 2"));
        QCOMPARE(Reasons(result), (QStringList{"5:日期无法识别：制单日期“2026-02-30”", "6:重复：单据编号为空",
                                               "7:重复：单据编号为空"}));

        ResultSet rows;
        QVERIFY(GetQuery(rows, "select * from tb_ReceiptMain order by Id"));
        QStringList stored;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // Puts the columns that matter into one line per receipt, so a failure shows the whole
            // row. Amounts are formatted to two decimals to keep the nine stored ones out of the
            // comparison.
            QStringList texts;
            for (const char* field :
                 {"ReceiptNO", "ReceiptDate", "InDate", "ChargeBegin", "ChargeEnd", "TotalBig"})
                texts << rows.AsString(field);
            for (const char* field : {"Total", "Discount", "Actual", "Item1"})
                texts << QString::number(rows.AsFloat(field), 'f', 2);
            stored << texts.join(u'|');
        }
        // Neighbouring literals join into one text, so "2026-01-05 " and "08:30:00" are a single
        // value. The third receipt gathers the odd cells: a number with two trailing blanks, no
        // entry date, and a total that is no number and is therefore stored as 0.00 with an empty
        // capital text.
        QCOMPARE(
            stored,
            (QStringList{
                "SJ0001|2026-01-05 "
                "08:30:00|2025-09-01|2026-03-01|2026-07-31|叁仟贰佰捌拾元整|3280.00|100.00|3180.00|1800.00",
                "SJ0002|2026-01-06 "
                "00:00:00|2025-09-01|2026-03-01|2026-07-31|壹拾贰元伍角|12.50|0.00|12.50|12.50",
                "SJ0003  |2026-01-07 09:05:00||2026-03-01|2026-07-31||0.00|0.00|0.10|0.00",
                "SJ0004|2026-01-08 "
                "14:00:00|2025-09-01|2026-03-01|2026-07-31|壹仟贰佰叁拾肆元伍角柒分|1234.57|0.01|1234.56|"
                "1234.57"}));
        ResultSet second;
        // The columns are read by position in this order, so 0 is Weixin and 3 is QQ. The phone
        // number must come back as plain digits, and the quote, comma and line break must have
        // survived the CSV files as well.
        QVERIFY(GetQuery(second,
                         "select Weixin, Address, MotherPhone, QQ from tb_ReceiptMain where ReceiptNO in "
                         "('SJ0001', 'SJ0002') order by Id"));
        QCOMPARE(second.Text(0, 2), QStringLiteral("13900139000"));
        QCOMPARE(second.Text(0, 3), QStringLiteral("10001234"));
        QCOMPARE(second.Text(1, 0), QStringLiteral("li\"sy"));
        QCOMPARE(second.Text(1, 1), QStringLiteral("和平街12号,\n2单元"));

        // The same file again: every receipt is a duplicate now.
        QCOMPARE(ImportTable::ResultLine(ReceiptImport::Import(sheet.rows, true)),
                 QStringLiteral("导入结果: 总数 7，成功 0，重复 6"));
    }

    // Every column lands where it belongs; the fixed values are the import's; the pupil register, the
    // current receipt and the current pupil are left alone.
    void storesEveryColumn() {
        // These two are shared by the whole process. They are given recognisable values before the
        // import, so that any write to them would show at the end.
        CurrentReceipt() = {};
        CurrentReceipt().ReceiptNo = "SHOWN-1";
        CurrentReceipt().BeginDate = "'2026-01-01 00:00:00'";
        CurrentStudent() = {};
        CurrentStudent().StudentName = "屏幕上的学生";

        // The blanks in R-77, 女 and the address are there to show that texts are stored as they
        // stand. One cell too many is appended after the 31st, and the import has to ignore it.
        const QStringList cells = ReceiptCells({{"ReceiptNo", "R-77 "},
                                                {"Sex", " 女 "},
                                                {"FatherPhone", "13800000001"},
                                                {"MotherPhone", "13800000002"},
                                                {"Weixin", "wx'妈妈"},
                                                {"QQ", "12345"},
                                                {"Address", " 幸福路 1 号 "},
                                                {"ChargeBegin", "2026-03-01"},
                                                {"ChargeEnd", "2026-06-30"},
                                                {"Paytype", "现金、微信"}})
                                  << "第 32 列不读";
        QCOMPARE(ReceiptImport::Import({TitleRow(), cells}, true).success, 1);

        ResultSet row;
        QVERIFY(GetQuery(row, "select * from tb_ReceiptMain"));
        row.First();
        // Status, Selected and the three counters do not come from the sheet; the import or the
        // table supplies them. The status 批量导入 is what marks a receipt as imported.
        const QHash<QString, QString> expected = {{"ReceiptNO", "R-77 "},
                                                  {"ReceiptDate", "2026-03-02 09:30:00"},
                                                  {"Grade", "小一班"},
                                                  {"StudentName", "张小明"},
                                                  {"Term", "2026春"},
                                                  {"Sex", " 女 "},
                                                  {"InDate", "2025-09-01"},
                                                  {"FatherPhone", "13800000001"},
                                                  {"MotherPhone", "13800000002"},
                                                  {"Weixin", "wx'妈妈"},
                                                  {"QQ", "12345"},
                                                  {"Address", " 幸福路 1 号 "},
                                                  {"ChargeBegin", "2026-03-01"},
                                                  {"ChargeEnd", "2026-06-30"},
                                                  {"Paytype", "现金、微信"},
                                                  {"Accountant", "王会计"},
                                                  {"Payee", "李出纳"},
                                                  {"Creator", "赵老师"},
                                                  {"Selected", "0"},
                                                  {"Status", "批量导入"},
                                                  {"PrintCount", "0"},
                                                  {"StatusEditCount", "0"},
                                                  {"DataEditCount", "0"}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(row.AsString(it.key()), it.value());
        QCOMPARE(row.AsFloat("Total"), 1500.0);
        QCOMPARE(row.AsFloat("Item1"), 1200.0);
        QCOMPARE(row.AsFloat("Item2"), 300.0);
        QCOMPARE(row.AsString("TotalBig"), QStringLiteral("壹仟伍佰元整"));
        // Null, not 0, is what the import leaves in this column, so the receipt is not in the
        // recycle bin.
        QVERIFY(row.IsNull("IsDeleted"));

        QVERIFY(!Exists("select * from tb_Student"));
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("SHOWN-1"));
        QCOMPARE(CurrentReceipt().BeginDate, QStringLiteral("'2026-01-01 00:00:00'"));
        QCOMPARE(CurrentStudent().StudentName, QStringLiteral("屏幕上的学生"));
        // Cleared again so that the values set here do not reach the tests that follow in the same
        // process.
        CurrentReceipt() = {};
        CurrentStudent() = {};
    }

    // Rows repeated within one sheet: the first is stored, the later ones are duplicates of it.
    void repeatedWithinSheet() {
        // The last argument is the number of rows per transaction. With 2, A and B are committed
        // together and the second A is met in the next transaction, so it has to be compared with
        // what is stored and not just with its own batch.
        const ImportTable::Result result =
            ReceiptImport::Import({TitleRow(), ReceiptCells({{"ReceiptNo", "A"}}),
                                   ReceiptCells({{"ReceiptNo", "B"}}), ReceiptCells({{"ReceiptNo", "A"}})},
                                  true, {}, 2);
        QCOMPARE(ImportTable::ResultLine(result), QStringLiteral("导入结果: 总数 3，成功 2，重复 1"));
        QCOMPARE(Reasons(result), QStringList{"3:重复：单据编号“A”已存在"});
    }

    // Cancelled half-way: the rows done stay stored (in their transactions), the rest are untouched, and the
    // result says where the import stopped.
    void cancelHalfWay() {
        QList<int> calls;
        // Progress is called once per row with the number done so far, and returning false stops
        // the import. Stopping after 5 with 3 rows per transaction falls in the middle of the
        // second one, where rows 4 and 5 are in but not yet committed.
        const ImportTable::Result result = ReceiptImport::Import(
            Sheet(10), true,
            [&calls](int done, int total) {
                calls.append(done);
                return !(done == 5 && total == 10);
            },
            3);
        QVERIFY(result.ok);
        QVERIFY(result.cancelled);
        QCOMPARE(result.done, 5);
        QCOMPARE(calls, (QList<int>{1, 2, 3, 4, 5}));
        // R-0004 and R-0005 belong to the unfinished transaction. They are kept, so a cancel has
        // to commit what is open and not undo it.
        QCOMPARE(StoredNumbers(), (QStringList{"R-0001", "R-0002", "R-0003", "R-0004", "R-0005"}));
        QCOMPARE(ImportTable::ResultLine(result),
                 QStringLiteral("导入结果: 总数 10，成功 5，重复 0；已取消，第 6 行起未导入"));
        // An open transaction would hold the write lock and swallow the work that follows on this
        // connection, so the import must end it on the way out of a cancel too.
        QVERIFY(!DatabaseSession::Connection(nullptr)->InTransaction());

        // The same sheet again: the five stored are duplicates, the other five come in.
        const ImportTable::Result again = ReceiptImport::Import(Sheet(10), true, {}, 3);
        QCOMPARE(ImportTable::ResultLine(again), QStringLiteral("导入结果: 总数 10，成功 5，重复 5"));
        QCOMPARE(StoredNumbers().size(), 10);
    }

    // A row the database refuses is reported and skipped; the rows before and after it are stored, also when
    // the refusal undoes the whole open transaction.
    void failingRowInTheMiddle_data() {
        QTest::addColumn<QString>("refusal");
        // In SQLite, raise(ABORT) undoes the one statement, while raise(ROLLBACK) ends the whole
        // transaction and takes the rows already inserted in it along.
        QTest::newRow("the statement undone") << "ABORT";
        QTest::newRow("the transaction undone") << "ROLLBACK";
    }
    void failingRowInTheMiddle() {
        QFETCH(QString, refusal);
        SqlError error;
        qint64 changes = 0;
        // The trigger refuses two receipts by number. The kind of refusal is a keyword of SQL and
        // cannot be bound, so it is put into the text.
        QVERIFY2(
            DatabaseSession::Connection(&error)->Execute(
                QStringLiteral("create trigger refuse before insert on tb_ReceiptMain when new.ReceiptNO in "
                               "('R-0004', 'R-0008') begin select raise(%1, '拒收'); end")
                    .arg(refusal),
                {}, &changes, &error),
            qPrintable(error.message));
        QList<QStringList> rows = Sheet(9);
        // Row 2 fails before it reaches the database. It is there to show that unreadable rows and
        // refused ones are reported in one list in sheet order, while failed counts the refused
        // ones alone.
        rows[2] = ReceiptCells({{"ReceiptNo", "R-0002"}, {"ReceiptDate", "明天"}});
        const ImportTable::Result result = ReceiptImport::Import(rows, true, {}, 3);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.success, 6);
        QCOMPARE(result.failed, 2);
        QCOMPARE(Reasons(result),
                 (QStringList{"2:日期无法识别：制单日期“明天”", "4:保存失败：拒收", "8:保存失败：拒收"}));
        // The batches are rows 1 to 3, 4 to 6 and 7 to 9. R-0008 is refused after R-0007 has gone
        // in, and with ROLLBACK that row is lost from the open transaction, yet it has to be
        // stored in the end, as does R-0009 after it.
        QCOMPARE(StoredNumbers(), (QStringList{"R-0001", "R-0003", "R-0005", "R-0006", "R-0007", "R-0009"}));
        QVERIFY(!DatabaseSession::Connection(nullptr)->InTransaction());
    }

    // A database that fails while the rows go in (a full disk, a file that may not be written, a commit
    // refused) stops the import at once: the transactions committed before stay, the open one is undone,
    // no later row is tried, and the result says from which row on nothing was imported. Once the fault is
    // gone, the same sheet brings in the rest.
    void databaseFailsPartWay_data() {
        QTest::addColumn<QStringList>("before"); // statements run before the import
        QTest::addColumn<QStringList>("after7"); // statements run once row 7 is done
        QTest::addColumn<QStringList>("undo");   // statements that take the fault away
        QTest::addColumn<int>("stored");         // the receipts R-0001 ... that stay stored
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("lastProgress");

        // SQLite does not lower the page limit below the present size of the database, so a limit
        // of 1 means no further growth. It is set after row 7, inside the transaction of rows 7 to
        // 9. Row 8 finds no room, row 7 is undone with it, and 6 receipts stay.
        QTest::newRow("disk full")
            << QStringList() << QStringList{"PRAGMA max_page_count = 1"}
            << QStringList{"PRAGMA max_page_count = 2147483646"} << 6
            << "保存失败，第 7 行起未导入：磁盘已满，无法写入数据库（database or disk is full）" << 7;
        QTest::newRow("database read-only")
            << QStringList() << QStringList{"PRAGMA query_only = 1"} << QStringList{"PRAGMA query_only = 0"}
            << 6 << "保存失败，第 7 行起未导入：数据库文件不可写入（attempt to write a readonly database）"
            << 7;
        // The foreign key is deferred, so the stray child row written along with R-0005 is not
        // noticed until the commit. Rows 4 to 6 have gone in without complaint by then, which is
        // why progress reaches 6 while 3 receipts stay stored.
        QTest::newRow("commit refused") << QStringList{"create table t_parent (id integer primary key)",
                                                       "create table t_child (parent integer references "
                                                       "t_parent (id) deferrable initially "
                                                       "deferred)",
                                                       "create trigger orphan after insert on tb_ReceiptMain "
                                                       "when new.ReceiptNO = 'R-0005' "
                                                       "begin insert into t_child values (99); end"}
                                        << QStringList() << QStringList{"drop trigger orphan"} << 3
                                        << "保存失败，第 4 行起未导入：FOREIGN KEY constraint failed" << 6;
    }
    void databaseFailsPartWay() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after7);
        QFETCH(QStringList, undo);
        QFETCH(int, stored);
        QFETCH(QString, error);
        QFETCH(int, lastProgress);
        SqlConnection* connection = DatabaseSession::Connection(nullptr);
        // Returns the message of the first statement that fails, or an empty string when all have
        // run. The callers compare it with QString(), so a fault that could not be set up is not
        // mistaken for one the import survived.
        const auto run = [connection](const QStringList& statements) {
            for (const QString& sql : statements) {
                SqlError failed;
                qint64 changes = 0;
                if (!connection->Execute(sql, {}, &changes, &failed))
                    return failed.message;
            }
            return QString();
        };
        QCOMPARE(run(before), QString());
        // Rows too large for the pages the database has: each needs new ones.
        QList<QStringList> rows = Sheet(10);
        for (qsizetype r = 1; r < rows.size(); ++r)
            rows[r][16] = QString(20000, QChar(u'住'));

        int lastDone = 0;
        QString during;
        const ImportTable::Result result = ReceiptImport::Import(
            rows, true,
            [&](int done, int) {
                lastDone = done;
                // The message is kept in a variable and compared after the import. QCOMPARE leaves
                // the function it stands in without a value, which is not possible in a callback
                // that returns bool.
                if (done == 7)
                    during = run(after7);
                return true;
            },
            3);
        QCOMPARE(during, QString());
        QVERIFY(!result.ok);
        QCOMPARE(result.error, error);
        QCOMPARE(ImportTable::ResultLine(result),
                 QStringLiteral("导入结果: 总数 10，成功 %1，重复 0；").arg(stored) + error);
        // The rows that were not tried are not listed one by one; the result line already says
        // from where on nothing was imported.
        QCOMPARE(ImportTable::ReportLines(result), QStringList{ImportTable::ResultLine(result)});
        // Done counts what is committed, not what was attempted. With the disk full it is 6
        // although progress had already reported 7, and that makes the next row to import done +
        // 1.
        QCOMPARE(result.done, stored);
        // A fault of the database is not a refusal of the row at which it shows, so it is not
        // counted as a failed row.
        QCOMPARE(result.failed, 0);
        QCOMPARE(lastDone, lastProgress); // no row after the failing one was tried
        QVERIFY(!connection->InTransaction());
        QStringList numbers;
        for (int i = 1; i <= stored; ++i)
            numbers.append(QStringLiteral("R-%1").arg(i, 4, 10, QLatin1Char('0')));
        QCOMPARE(StoredNumbers(), numbers);

        QCOMPARE(run(undo), QString());
        const ImportTable::Result again = ReceiptImport::Import(rows, true, {}, 3);
        QVERIFY2(again.ok, qPrintable(again.error));
        // With the fault gone the same sheet can be given again from the start: for 6 stored
        // receipts that makes 6 duplicates and 4 new ones.
        QCOMPARE(again.success, 10 - stored);
        QCOMPARE(again.duplicates, stored);
        QCOMPARE(StoredNumbers().size(), 10);
    }

    // Another program holding the database's write lock: the import stops, says why, and stores nothing.
    void databaseLocked() {
        // Shortens the time the import waits for the lock, which this test holds until the import
        // has given up. The setting outlives the test's database, so it is put back to 5000 at the
        // end.
        DatabaseSession::SetBusyTimeout(200);
        SqlConnection other;
        SqlError error;
        QVERIFY(other.Open(DatabaseSession::CurrentOptions(), &error));
        qint64 changes = 0;
        // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write and
        // hold nothing while the import runs.
        QVERIFY(other.Execute("BEGIN IMMEDIATE", {}, &changes, &error));
        DatabaseSession::CloseConnection();

        const ImportTable::Result result = ReceiptImport::Import(Sheet(2), true);
        QVERIFY(!result.ok);
        QCOMPARE(result.success, 0);
        QVERIFY2(ImportTable::ResultLine(result).startsWith(
                     "导入结果: 总数 2，成功 0，重复 0；无法写入数据库，第 1 行起未导入："),
                 qPrintable(ImportTable::ResultLine(result)));
        // The lock is released before the table is read, so the last check sees the state of the
        // database without waiting on the other connection.
        QVERIFY(other.Execute("ROLLBACK", {}, &changes, &error));
        other.Close();
        DatabaseSession::SetBusyTimeout(5000);
        QCOMPARE(StoredNumbers(), QStringList());
    }

    // The command line through the built program: the result line and one line per row not stored; exit 0
    // whenever the file was read, whatever was left out, a row the database refused included.
    void commandLine() {
        QList<QStringList> rows = Sheet(3);
        // Gives the three sheet rows something of their own: a number with a quote, which is first
        // in the column order, then a repeated number, an unreadable date and a receipt the
        // trigger below refuses. Six rows make 3 stored, 1 duplicate and 2 left out for other
        // reasons.
        rows[2][0] = "O'Brien-1";
        rows.append(ReceiptCells({{"ReceiptNo", "R-0001"}}));
        rows.append(ReceiptCells({{"ReceiptNo", "R-0009"}, {"ReceiptDate", "昨天"}}));
        rows.append(ReceiptCells({{"ReceiptNo", "R-0010"}}));
        const QString path = m_db->Path() + "收据.xls";
        QVERIFY(SpreadsheetFiles::WriteXls(path, RowsSheet(rows), "收据").ok);
        SqlError error;
        qint64 changes = 0;
        QVERIFY2(DatabaseSession::Connection(&error)->Execute(
                     "create trigger refuse before insert on tb_ReceiptMain when new.ReceiptNO = 'R-0010' "
                     "begin select raise(abort, '拒收'); end",
                     {}, &changes, &error),
                 qPrintable(error.message));
        // Closed after the trigger is in place, so that the program finds it in the file and the
        // test holds no connection while the other process writes.
        DatabaseSession::CloseConnection();

        ProgramRun run = RunProgram({"--import-receipts", path, "--data", m_db->Path()});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // Each line gives two numbers, the row among the receipts and the row in the worksheet.
        // They differ by one for the title, so receipt row 4 is worksheet row 5.
        QCOMPARE(run.out, QStringLiteral("导入结果: 总数 6，成功 3，重复 1\n"
                                         "第 4 行（工作表第 5 行）：重复：单据编号“R-0001”已存在\n"
                                         "第 5 行（工作表第 6 行）：日期无法识别：制单日期“昨天”\n"
                                         "第 6 行（工作表第 7 行）：保存失败：拒收\n"));
        QCOMPARE(StoredNumbers(), (QStringList{"R-0001", "O'Brien-1", "R-0003"}));
        ResultSet row;
        QVERIFY(
            GetQuery(row, "select Total, TotalBig, Status from tb_ReceiptMain where ReceiptNO = 'R-0003'"));
        row.First();
        QCOMPARE(row.AsFloat("Total"), 1500.0);
        QCOMPARE(row.AsString("TotalBig"), QStringLiteral("壹仟伍佰元整"));
        QCOMPARE(row.AsString("Status"), QStringLiteral("批量导入"));
        DatabaseSession::CloseConnection();

        // Again, the title row imported too: every receipt row is a duplicate, the title's date is
        // unreadable.
        run = RunProgram({"--import-receipts=" + path, "--no-title", "--data", m_db->Path()});
        // The 4 duplicates are the three stored receipts and the repeated R-0001. The bad date and
        // the refused receipt are left out as before, on lines after the ones compared here, and
        // the title is called 首行 because it has no number among the receipts.
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(
            run.out.startsWith(QStringLiteral("导入结果: 总数 6，成功 0，重复 4\n"
                                              "首行（工作表第 1 行）：日期无法识别：制单日期“制单日期”\n")),
            qPrintable(run.out));
    }

    // The command line on a disk that takes no byte more than the database holds now: the database fails
    // at the first transaction, nothing is stored, the result line says from which row on nothing was
    // imported, and the exit status is 1.
    void commandLineWhenTheDatabaseFails() {
        QList<QStringList> rows = Sheet(3);
        for (qsizetype r = 1; r < rows.size(); ++r)
            rows[r][16] = QString(4000, QChar(u'住')); // more than the pages the database has
        const QString path = m_db->Path() + "收据.xls";
        QVERIFY(SpreadsheetFiles::WriteXls(path, RowsSheet(rows), "收据").ok);
        DatabaseSession::CloseConnection();
        // Measured once the connection is closed, so that the size on disk is final. The same
        // number then serves as the limit for the program, which leaves the database no room to
        // grow.
        const qint64 size = QFileInfo(m_db->DatabasePath()).size();

        const ProgramRun run = RunProgramWithFileLimit(
            QStringLiteral(RECEIPTDESK_PATH), {"--import-receipts", path, "--data", m_db->Path()}, size);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
        const QString stopped = QStringLiteral("保存失败，第 1 行起未导入：");
        QVERIFY2(run.out.startsWith(QStringLiteral("导入结果: 总数 3，成功 0，重复 0；") + stopped),
                 qPrintable(run.out));
        // One line break means that the result line stands alone on stdout. The cause appears
        // there and on stderr, so a script that reads either of them learns why the import
        // stopped.
        QCOMPARE(run.out.count(u'\n'), 1);
        QVERIFY2(run.err.startsWith(stopped), qPrintable(run.err));
        QCOMPARE(StoredNumbers(), QStringList());
        ResultSet check;
        QVERIFY(GetQuery(check, "PRAGMA integrity_check"));
        QCOMPARE(check.Text(0, 0), QStringLiteral("ok"));
    }

    void commandLineRefuses_data() {
        QTest::addColumn<QStringList>("arguments"); // DATA: the data folder, FILE: a workbook in it
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fragment"); // in stderr

        // An option in the place of the file counts as a missing file. Otherwise --data would be
        // taken for a file name.
        QTest::newRow("no file") << QStringList{"--import-receipts", "--data", "DATA"} << 2 << "后面缺少";
        QTest::newRow("a value for --no-title")
            << QStringList{"--import-receipts", "FILE", "--no-title=1"} << 2 << "选项 --no-title 后面不带值";
        QTest::newRow("unknown option")
            << QStringList{"--import-receipts", "FILE", "--title"} << 2 << "未知的选项：--title";
        QTest::newRow("stray argument")
            << QStringList{"--import-receipts", "FILE", "more"} << 2 << "多余的参数";
        QTest::newRow("missing file")
            << QStringList{"--import-receipts", "DATA/无此文件.xls", "--data", "DATA"} << 1 << "无法读取文件";
        // The file exists and can be opened but is no workbook. It gets the same message as a file
        // that is not there, and the same exit code 1, since the command line itself was right.
        QTest::newRow("not a workbook")
            << QStringList{"--import-receipts", "DATA/Data/Config.ini", "--data", "DATA"} << 1
            << "无法读取文件";
        QTest::newRow("no database in the folder")
            << QStringList{"--import-receipts", "FILE", "--data", "DATA/Data"} << 1 << "";
    }
    void commandLineRefuses() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, fragment);
        const QString file = m_db->Path() + "收据.xls";
        // A good workbook is written for every case, so that a refusal comes from the arguments
        // under test and not from a missing sheet.
        QVERIFY(SpreadsheetFiles::WriteXls(file, RowsSheet(Sheet(2)), "收据").ok);
        DatabaseSession::CloseConnection();
        // Taken after the connection is closed, when the test itself has nothing more to write to
        // the file.
        const QByteArray before = FileDigest(m_db->DatabasePath());
        // The path ends with a separator, which is cut off because the cases write their own:
        // DATA/Data would otherwise get two in a row.
        for (QString& argument : arguments) {
            argument.replace("FILE", file);
            argument.replace("DATA", m_db->Path().chopped(1));
        }
        // Cases about other options do not name a folder. It is added here so that they too run
        // against the test's database, whose digest is compared below.
        if (!arguments.contains("--data"))
            arguments << "--data" << m_db->Path();

        const ProgramRun run = RunProgram(arguments);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
        // A wrong command line ends with the usage line, which must name the option together with
        // its optional --no-title.
        if (exitCode == 2)
            QVERIFY(run.err.trimmed().split(u'\n').last().contains("--import-receipts 文件 [--no-title]"));
        // Equal digests mean that a refused import left the database file as it was, byte for
        // byte.
        QCOMPARE(FileDigest(m_db->DatabasePath()), before);
    }

private:
    // Both are made anew by init(). Members are destroyed in reverse order, so if a test stops
    // early the database still goes before the prompt.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<TestDatabase> m_db;
};

// A core application without windows is enough here, as the import reports through its result. The
// .moc file included next belongs to the Q_OBJECT class declared above.
QTEST_GUILESS_MAIN(TestReceiptImport)
#include "tst_receiptimport.moc"
