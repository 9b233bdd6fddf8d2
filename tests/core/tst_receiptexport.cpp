/*
 * Fills a test database with four known receipts, exports them through ReceiptExport and reads the
 * workbook back to compare rows, order and captions. The tests move through three layers: how a
 * query result becomes sheet cells, the export call with its date filters, refusals and overflow
 * onto further sheets, and the command line, first as a parser and then as a separate process
 * judged by exit code, stdout and stderr. Tests that export build their own Fixture and must check
 * its ready flag before going on. Those that start the program close the test's database
 * connection first.
 */
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "receipts/ReceiptExport.h"
#include "receipts/ReceiptList.h"
#include "spreadsheet/ResultSheet.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Table = QList<QStringList>;

namespace {

// The texts are UTF-8 literals that AddReceipts converts with fromUtf8, so the table below can
// stay a plain constant array.
struct Receipt {
    const char* number;
    const char* date;
    const char* pupil;
    double total;
    QVariant deleted; // null, 0 or 1, as the list's query must take them
};

// In entry order, so the list shows them the other way round. R-003 lies in the recycle bin.
const Receipt kReceipts[] = {
    {"R-001", "2024-03-01 09:00:00", "张小明", 1200.5, QVariant()},
    {"R-002", "2024-03-05 10:30:00", "李小红", 800, 0},
    {"R-003", "2024-03-05 16:00:00", "王小刚", 640, 1},
    {"R-004", "2024-03-10 08:15:00", "赵小雪", 950.25, QVariant()},
};

// Stops at the first insert that fails, which leaves Fixture::ready false. The same amount goes
// into Total, Actual and Item1, so the export has to show it under both 应收 and 保教费: 1200.5 twice
// for R-001.
bool AddReceipts() {
    for (const Receipt& r : kReceipts) {
        const QString number = QString::fromUtf8(r.number);
        if (!ExecSQL(
                QStringLiteral("insert into tb_ReceiptMain (Status, ReceiptNO, ReceiptDate, StudentName, "
                               "Grade, FatherPhone, Total, Actual, Item1, IsDeleted) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("正常"), number, QString::fromUtf8(r.date), QString::fromUtf8(r.pupil),
                 QStringLiteral("小一班"), QStringLiteral("13800000001"), r.total, r.total, r.total,
                 r.deleted}))
            return false;
    }
    return true;
}

// A database holding kReceipts, with every message box recorded instead of shown.
struct Fixture {
    // Members are initialised in the order they are declared, and ready relies on that: db must
    // exist before AddReceipts can insert into it. The && keeps the inserts from being tried when
    // the database is not valid.
    TestDatabase db;
    ScriptedPrompt prompt;
    bool ready = db.IsValid() && AddReceipts();
};

// The values of one column of a read-back worksheet, below its header.
QStringList ColumnValues(const Table& rows, const QString& caption) {
    // An absent caption gives an empty list, exactly like a sheet that holds nothing but its
    // header. A test that expects no values must therefore compare the header row first, as
    // filtersByReceiptDate does.
    QStringList values;
    const qsizetype column = rows.isEmpty() ? -1 : rows.first().indexOf(caption);
    // Starts at 1 to step over the header. Each row must be at least as wide as the column's
    // index, since the cell is read without a check.
    for (qsizetype r = 1; column >= 0 && r < rows.size(); ++r)
        values.append(rows[r][column]);
    return values;
}

QStringList ListCaptions() {
    QStringList captions;
    // Repeats the export's own choice of columns from the list's definition: hidden columns and
    // the tick box drop out, the rest keep their order. A column added to the list is expected in
    // the file without a change here.
    for (const GridColumn& c : ReceiptList::Columns()) {
        if (c.visible && !c.checkBox)
            captions.append(c.caption);
    }
    return captions;
}

QByteArray FileStart(const QString& path, int bytes) {
    // A file that cannot be opened gives no bytes, so the comparison in the caller fails instead
    // of passing by accident.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

// The built program, run without any display: should it make a window, it cannot start.
ProgramRun RunProgram(const QStringList& arguments) {
    // The leading :: picks the three-argument helper rather than this wrapper. RECEIPTDESK_PATH
    // must be defined by the build as a string literal, because QStringLiteral takes nothing else.
    return ::RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments, QStringLiteral("no-such-platform"));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table from which the slot of the same name fetches one row per run, so the column
// names in QFETCH must match those in addColumn.
class TestReceiptExport : public QObject {
    Q_OBJECT

private slots:
    void resultSheetWritesCellsAsTheGridDoes() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        ResultSet rows;
        // Two rows chosen so that the columns differ in kind: Amount holds numbers in both, Mixed
        // a number and a text, Blank nulls, EmptyText empty strings. The doubled quote in the SQL
        // text stands for the single one in O'Brien.
        QVERIFY(
            GetQuery(rows, QStringLiteral("select 1200.5 as Amount, '张小明' as Name, 3 as Mixed, null as "
                                          "Blank, '' as EmptyText, 1 as Tick, 7 as Hidden\n"
                                          "union all select 800, 'O''Brien', 'x', null, '', 0, 8")));
        // Leaves decimals at -1 where the case asks for no fixed number of them, so that the
        // columns with two decimals stand out in the list below.
        const auto column = [](const char* field, const char* caption, int decimals = -1) {
            GridColumn c;
            c.field = QString::fromLatin1(field);
            c.caption = QString::fromUtf8(caption);
            c.decimals = decimals;
            return c;
        };
        GridColumn tick = column("Tick", "选择");
        tick.checkBox = true;
        GridColumn hidden = column("Hidden", "序号");
        hidden.visible = false;
        // The tick box comes first and the hidden column in the middle, so a sheet that dropped
        // them from the headers but not from the cell positions would show values under the wrong
        // caption. Nope matches no field of the query.
        const ResultSheet sheet(rows, {tick, column("Amount", "应收", 2), hidden, column("Name", "姓名"),
                                       column("Mixed", "混合", 2), column("Blank", "空"),
                                       column("EmptyText", "空文本"), column("Nope", "没有的字段")});

        QStringList headers;
        for (int c = 0; c < sheet.ColumnCount(); ++c)
            headers.append(sheet.Header(c));
        // Six of the eight columns are left. The one without a matching field keeps its caption,
        // and its cells are expected to be empty.
        QCOMPARE(headers, QStringList({"应收", "姓名", "混合", "空", "空文本", "没有的字段"}));
        QCOMPARE(sheet.RowCount(), 2);

        // Each cell as "n:<number>", "t:<text>" or "" for an empty cell.
        Table cells;
        for (int r = 0; r < sheet.RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < sheet.ColumnCount(); ++c) {
                const SheetCell cell = sheet.Cell(r, c);
                row.append(cell.kind == SheetCell::Kind::Number ? QStringLiteral("n:%1").arg(cell.number)
                           : cell.kind == SheetCell::Kind::Text ? QStringLiteral("t:") + cell.text
                                                                : QString());
            }
            cells.append(row);
        }
        // Amount stays a number, so 1200.5 does not become 1200.50. The 3 in Mixed shares its
        // column with a text and is expected as text with the column's two decimals, 3.00. Null,
        // empty text and the unknown field come out alike, as empty cells.
        const Table expected = {{"n:1200.5", "t:张小明", "t:3.00", "", "", ""},
                                {"n:800", "t:O'Brien", "t:x", "", "", ""}};
        QCOMPARE(cells, expected);
    }

    void writesTheListNewestFirst() {
        Fixture f;
        QVERIFY(f.ready);
        const QString path = f.db.Path() + QStringLiteral("收据.xls");
        // Two null dates leave the range open at both ends, so nothing but the recycle bin narrows
        // the four receipts down to three.
        const ReceiptExport::Result result = ReceiptExport::Run(path, QDate(), QDate());
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.message, QStringLiteral("已导出 3 张收据到 ") + path);
        QCOMPARE(result.rows, 3);
        QCOMPARE(result.sheets, 1);
        QCOMPARE(f.prompt.Messages().size(), 0);

        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        // The header and three receipts. R-002 carries 0 in IsDeleted and the other two carry
        // null, so both forms must count as not deleted.
        QCOMPARE(read.rows.size(), 4);
        QCOMPARE(read.rows.first(), ListCaptions());
        QCOMPARE(read.rows.first().mid(0, 5),
                 QStringList({"单据状态", "作废原因", "单据编号", "制单日期", "应收"}));
        // ListCaptions reads the same column flags as the export, so a flag set wrongly would
        // change both sides alike. Naming the two captions outright catches that case.
        QVERIFY(!read.rows.first().contains(QStringLiteral("选择")));
        QVERIFY(!read.rows.first().contains(QStringLiteral("序号")));

        QCOMPARE(ColumnValues(read.rows, "单据编号"), QStringList({"R-004", "R-002", "R-001"}));
        QCOMPARE(ColumnValues(read.rows, "姓名"), QStringList({"赵小雪", "李小红", "张小明"}));
        QCOMPARE(ColumnValues(read.rows, "制单日期"),
                 QStringList({"2024-03-10 08:15:00", "2024-03-05 10:30:00", "2024-03-01 09:00:00"}));
        // Amounts are numbers: as text they would carry the list's two decimals.
        QCOMPARE(ColumnValues(read.rows, "应收"), QStringList({"950.25", "800", "1200.5"}));
        QCOMPARE(ColumnValues(read.rows, "保教费"), QStringList({"950.25", "800", "1200.5"}));
        QCOMPARE(ColumnValues(read.rows, "父亲电话"),
                 QStringList({"13800000001", "13800000001", "13800000001"}));
        // AddReceipts sets neither a print count nor a printer, so these two lines fix what an
        // unprinted receipt shows: 0 and an empty cell.
        QCOMPARE(ColumnValues(read.rows, "打印次数"), QStringList({"0", "0", "0"}));
        QCOMPARE(ColumnValues(read.rows, "最后打印人"), QStringList({"", "", ""}));
    }

    void filtersByReceiptDate_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("numbers");
        const QDate first(2024, 3, 1);
        const QDate fifth(2024, 3, 5);
        QTest::newRow("from only") << fifth << QDate() << QStringList{"R-004", "R-002"};
        // R-002 was written at 10:30 on the fifth. Comparing with midnight at the start of that
        // day would lose it, so the end date has to include the day up to its last moment. R-003
        // has the same date and stays out because it is deleted.
        QTest::newRow("to only, the whole last day") << QDate() << fifth << QStringList{"R-002", "R-001"};
        QTest::newRow("one day") << fifth << fifth << QStringList{"R-002"};
        QTest::newRow("first receipt's day") << first << first << QStringList{"R-001"};
        QTest::newRow("both, wide") << first << QDate(2024, 3, 31) << QStringList{"R-004", "R-002", "R-001"};
        // A range that matches nothing is still a success: the file is written and holds the
        // header row alone.
        QTest::newRow("days without receipts") << QDate(2024, 3, 2) << QDate(2024, 3, 4) << QStringList{};
    }
    void filtersByReceiptDate() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, numbers);
        Fixture f;
        QVERIFY(f.ready);
        const QString path = f.db.Path() + QStringLiteral("filtered.xls");
        const ReceiptExport::Result result = ReceiptExport::Run(path, from, to);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.rows, numbers.size());

        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rows.first(), ListCaptions());
        QCOMPARE(ColumnValues(read.rows, "单据编号"), numbers);
    }

    void writesXlsxByExtension() {
        Fixture f;
        QVERIFY(f.ready);
        // The capitals are deliberate: the format is chosen by the extension whatever its case.
        const QString path = f.db.Path() + QStringLiteral("收据.XLSX");
        const ReceiptExport::Result result = ReceiptExport::Run(path, QDate(), QDate());
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.rows, 3);
        // An .xlsx file is a ZIP archive, and those begin with the letters PK; an .xls file does
        // not. The name alone would not tell the two formats apart.
        QCOMPARE(FileStart(path, 2), QByteArray("PK"));
    }

    void refusesAndWritesNothing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("other extension") << "收据.csv" << QDate() << QDate() << ".xls 或 .xlsx";
        QTest::newRow("no extension") << "收据" << QDate() << QDate() << ".xls 或 .xlsx";
        // The folder is missing below an existing one. The export must refuse and not create it.
        QTest::newRow("missing folder") << "没有/收据.xls" << QDate() << QDate() << "文件夹不存在";
    }
    void refusesAndWritesNothing() {
        QFETCH(QString, file);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, fragment);
        Fixture f;
        QVERIFY(f.ready);
        const QString path = f.db.Path() + file;
        const ReceiptExport::Result result = ReceiptExport::Run(path, from, to);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(fragment), qPrintable(result.message));
        // Checked along with the message, because a refusal that came after the file had been
        // opened would leave an empty one behind.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(f.prompt.Messages().size(), 0);
    }

    void databaseErrorComesBackUnshown() {
        Fixture f;
        QVERIFY(f.ready);
        // The key changes after the fixture has stored its receipts, so it is the key and not a
        // lack of data that makes the export fail.
        DatabaseSession::SetKey(QStringLiteral("not-the-key"));
        const QString path = f.db.Path() + QStringLiteral("收据.xls");
        const ReceiptExport::Result result = ReceiptExport::Run(path, QDate(), QDate());
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(QStringLiteral("密钥不对")), qPrintable(result.message));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(f.prompt.Messages().size(), 0);
    }

    void continuesOnFurtherSheetsBeyondXlsRows() {
        Fixture f;
        QVERIFY(f.ready);
        // A sheet of the .xls format has 65536 rows and the header takes one, which leaves 65535
        // for receipts. Here 65533 are added to the 3 live ones, giving 65536, one too many.
        const int extra = 65535 - 2; // with the three live receipts: one more row than a sheet holds
        // One recursive statement makes the rows: n counts from 1 up to the bound value, which is
        // included. Their date in April is later than that of the fixture's receipts, so they come
        // first in the export.
        QVERIFY(ExecSQL(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?)\n"
                           "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Total)\n"
                           "select printf('N%05d', i), '2024-04-01 08:00:00', i from n"),
            {extra}));
        const QString path = f.db.Path() + QStringLiteral("多.xls");
        const ReceiptExport::Result result = ReceiptExport::Run(path, QDate(), QDate());
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.rows, 65536);
        QCOMPARE(result.sheets, 2);
        QVERIFY2(result.message.contains(QStringLiteral("2 个工作表")), qPrintable(result.message));

        // Newest first, so the oldest receipt is the one row that moves on to the second sheet.
        const SpreadsheetFiles::ReadResult second = SpreadsheetFiles::ReadXls(path, 1);
        QVERIFY2(second.ok, qPrintable(second.error));
        QCOMPARE(second.sheetNames.size(), 2);
        // The second sheet repeats the header and then holds R-001, so it can be read without the
        // first.
        QCOMPARE(second.rows.size(), 2);
        QCOMPARE(second.rows.first(), ListCaptions());
        QCOMPARE(ColumnValues(second.rows, "单据编号"), QStringList{"R-001"});
    }

    void parsesCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // path|from|to|data, or a fragment of the error
        QTest::newRow("file only") << QStringList{"--export-receipts", "a.xls"} << true << "a.xls|||";
        QTest::newRow("every option, any order")
            << QStringList{"--data",    "/srv/kg", "--to",      "2024-03-31", "--export-receipts",
                           "收据.xlsx", "--from",  "2024-03-01"}
            << true << "收据.xlsx|2024-03-01|2024-03-31|/srv/kg";
        QTest::newRow("values after =")
            << QStringList{"--export-receipts=a.xls", "--from=2024-03-01"} << true << "a.xls|2024-03-01||";
        QTest::newRow("no file") << QStringList{"--export-receipts"} << false << "--export-receipts 后面缺少";
        QTest::newRow("option where the file should be")
            << QStringList{"--export-receipts", "--from", "2024-03-01"} << false
            << "--export-receipts 后面缺少";
        QTest::newRow("empty value") << QStringList{"--export-receipts="} << false
                                     << "--export-receipts 后面缺少";
        QTest::newRow("no export option")
            << QStringList{"--from", "2024-03-01"} << false << "--export-receipts";
        QTest::newRow("unknown option") << QStringList{"--export-receipts", "a.xls", "--form", "2024-03-01"}
                                        << false << "未知的选项：--form";
        QTest::newRow("stray argument")
            << QStringList{"--export-receipts", "a.xls", "b.xls"} << false << "多余的参数：b.xls";
        QTest::newRow("missing date")
            << QStringList{"--export-receipts", "a.xls", "--to"} << false << "--to 后面缺少";
        QTest::newRow("one-digit month")
            << QStringList{"--export-receipts", "a.xls", "--from", "2024-3-05"} << false << "2024-3-05";
        QTest::newRow("no such day") << QStringList{"--export-receipts", "a.xls", "--to", "2024-02-30"}
                                     << false << "2024-02-30";
        QTest::newRow("date with a time")
            << QStringList{"--export-receipts", "a.xls", "--to=2024-03-05 10:00"} << false
            << "2024-03-05 10:00";
        QTest::newRow("option twice")
            << QStringList{"--export-receipts", "a.xls", "--from", "2024-03-01", "--from", "2024-03-02"}
            << false << "--from 只能给一次";
        QTest::newRow("from after to")
            << QStringList{"--export-receipts", "a.xls", "--from", "2024-03-06", "--to", "2024-03-05"}
            << false << "开始日期 2024-03-06 晚于结束日期 2024-03-05";
    }
    void parsesCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        const ReceiptExport::ParsedArguments parsed = ReceiptExport::ParseArguments(arguments);
        QCOMPARE(parsed.ok, ok);
        if (!ok) {
            QVERIFY2(parsed.error.contains(expected), qPrintable(parsed.error));
            return;
        }
        const ReceiptExport::Request& r = parsed.request;
        // A null QDate turns into an empty string, so an option that was not given shows as
        // nothing between two bars: a.xls alone becomes a.xls|||.
        QCOMPARE(QStringList({r.path, r.from.toString(Qt::ISODate), r.to.toString(Qt::ISODate), r.dataFolder})
                     .join(u'|'),
                 expected);
    }

    void programExportsWithoutDisplay() {
        Fixture f;
        QVERIFY(f.ready);
        // The program opens the same database from another process, so the test gives up its own
        // connection first.
        DatabaseSession::CloseConnection();
        const QString path = f.db.Path() + QStringLiteral("导出.xls");
        const ProgramRun run =
            RunProgram({"--export-receipts", path, "--from", "2024-03-05", "--data", f.db.Path()});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        // From the fifth on there are three receipts, and one of them is deleted, so two are
        // exported. Stdout must hold this one line and stderr nothing.
        QCOMPARE(run.out, QStringLiteral("已导出 2 张收据到 %1\n").arg(path));
        QCOMPARE(run.err, QString());

        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(ColumnValues(read.rows, "单据编号"), QStringList({"R-004", "R-002"}));
    }

    void programFailsOnStderr_data() {
        QTest::addColumn<QStringList>("arguments"); // FILE and DATA stand for the file and the folder
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<QString>("key"); // written to the folder's settings file unless empty
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fragment");
        // Exit code 2 marks a command line that is wrong, 1 a correct one whose export failed. The
        // replacement works inside each argument, so the words FILE and DATA may not turn up in an
        // option's name.
        const QStringList base{"--export-receipts", "FILE", "--data", "DATA"};
        QTest::newRow("unknown option") << base + QStringList{"--bogus"} << true << "" << 2 << "--bogus";
        QTest::newRow("bad date") << base + QStringList{"--to", "2024-13-01"} << true << "" << 2
                                  << "2024-13-01";
        QTest::newRow("from after to")
            << base + QStringList{"--to", "2024-03-05", "--from", "2024-03-06"} << true << "" << 2 << "晚于";
        QTest::newRow("missing file")
            << QStringList{"--data", "DATA", "--export-receipts"} << true << "" << 2 << "--export-receipts";
        QTest::newRow("missing database") << base << false << "" << 1 << "找不到数据库文件";
        QTest::newRow("wrong key in the folder's settings")
            << base << true << "not-the-key" << 1 << "密钥不对";
    }
    void programFailsOnStderr() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDatabase);
        QFETCH(QString, key);
        QFETCH(int, exitCode);
        QFETCH(QString, fragment);
        Fixture f;
        QVERIFY(f.ready);
        DatabaseSession::CloseConnection();
        QTemporaryDir empty;
        const QString folder = withDatabase ? f.db.Path() : empty.path();
        if (!key.isEmpty())
            QVERIFY(WriteSetting(Setting::DBKey, key));
        // The target lies in the fixture's folder even when the data folder is the empty one. It
        // exists, so the failure can only come from the database.
        const QString path = f.db.Path() + QStringLiteral("导出.xls");
        arguments.replaceInStrings(QStringLiteral("FILE"), path);
        arguments.replaceInStrings(QStringLiteral("DATA"), folder);

        const ProgramRun run = RunProgram(arguments);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
        // One message; a wrong command line is followed by how to write it.
        const QStringList lines = run.err.trimmed().split(u'\n');
        // Exit code 2 brings the message and a usage line, 1 the message alone.
        QCOMPARE(lines.size(), exitCode == 2 ? 2 : 1);
        if (exitCode == 2)
            QVERIFY(lines.last().contains(QStringLiteral("--export-receipts")));
        QVERIFY(!QFileInfo::exists(path));
    }
};

// Runs the tests on a QCoreApplication, which needs no display. The .moc file has to be included
// below because the class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReceiptExport)
#include "tst_receiptexport.moc"
