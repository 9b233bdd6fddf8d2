// Hostile and mistaken command lines: each is answered with its exit code and a line on stderr, no window
// opens, nothing crashes, and the database file stays exactly as it was.
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/IniHelper.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/TestTemplates.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A workbook of text cells, the first row its title row.
class TextRows : public SheetSource {
public:
    // The rows are held by value, so a caller may pass a list that changes later. At least a title
    // row is needed, since first() has nothing to return on an empty list, and each row must be as
    // long as the title row, since Cell indexes it unchecked.
    explicit TextRows(const QList<QStringList>& rows) : m_rows(rows) {}
    // The title row is not counted: a list of six rows gives 5, a title row alone gives 0.
    int RowCount() const override { return int(m_rows.size()) - 1; }
    int ColumnCount() const override { return int(m_rows.first().size()); }
    QString Header(int column) const override { return m_rows.first().at(column); }
    // Rows count from 0 below the title, hence the + 1: Cell(0, 1) reads the second text of
    // m_rows[1].
    SheetCell Cell(int row, int column) const override {
        return SheetCell::Text(m_rows.at(row + 1).at(column));
    }

private:
    QList<QStringList> m_rows;
};

// Two receipts and a template in a fresh data folder; the program reads the folder's own settings file.
struct Fixture {
    TestDatabase db;
    bool ready = false;
    // A QVERIFY in a constructor would leave only the constructor and let the test run on. Each
    // failed step therefore returns early with ready still false, and every test checks ready
    // before it does anything else.
    Fixture() {
        if (!db.IsValid())
            return;
        for (const char* number : {"A-001", "A-002"}) {
            if (!ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Total) "
                         "values (?, '2024-03-01 09:00:00', '张小明', 100)",
                         {QString::fromUtf8(number)}))
                return;
        }
        // The folder with a file's name serves the rows that write a PDF onto a folder or import
        // from one. mkdir is false when the folder already exists, so a data folder that was not
        // fresh leaves ready false.
        ready = !TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据")).isEmpty() &&
                QDir(db.Path()).mkdir(QStringLiteral("目录.pdf"));
        // The test's own connection is closed before the program opens the same file and before a
        // digest of it is taken.
        DatabaseSession::CloseConnection();
    }
};

} // namespace

class TestFaultCommandLine : public QObject {
    Q_OBJECT

private slots:
    // FOLDER stands for the data folder. The platform "no-such-platform" makes any attempt to open a window
    // end the program at once, so a command line that fell through to the windows cannot pass; --print-pdf
    // is given no platform, as it chooses its own window-less one.
    void answersAndChangesNothing_data() {
        // Every row streams its values in the order of these four columns, and QFETCH finds them
        // again by name and type; a change here has to be made in both places.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fragment");  // in stderr
        QTest::addColumn<QString>("unwritten"); // a path (under FOLDER) that must not exist afterwards

        const QStringList pdf{"--print-pdf", "FOLDER/out.pdf", "--data", "FOLDER"};
        // The number stays one element of the argument list, so quotes, spaces and line breaks in
        // it do not split it.
        const auto receipt = [&pdf](const QString& number) { return pdf + QStringList{"--receipt", number}; };
        // A-001 is a stored number. If the text became part of the statement, the condition would
        // hold for every receipt and a PDF would be written; as a plain value it matches none.
        QTest::newRow("quote in a receipt number")
            << receipt("A-001' OR '1'='1") << 1 << "找不到单据：A-001' OR '1'='1"
            << "FOLDER/out.pdf";
        QTest::newRow("statement in a receipt number")
            << receipt("A-001'; delete from tb_ReceiptMain; --") << 1 << "找不到单据"
            << "FOLDER/out.pdf";
        // Taken as a LIKE pattern this would match both A-001 and A-002, so the row fails unless
        // numbers are compared exactly. The next row does the same with the underscore, which
        // stands for any one character and would match A-001.
        QTest::newRow("wildcards in a receipt number") << receipt("A-00%") << 1 << "找不到单据：A-00%"
                                                       << "FOLDER/out.pdf";
        QTest::newRow("underscore in a receipt number") << receipt("A_001") << 1 << "找不到单据：A_001"
                                                        << "FOLDER/out.pdf";
        QTest::newRow("line break in a receipt number") << receipt("A-001\nA-002") << 1 << "找不到单据"
                                                        << "FOLDER/out.pdf";
        QTest::newRow("very long receipt number") << receipt(QString(100000, u'9')) << 1 << "找不到单据"
                                                  << "FOLDER/out.pdf";
        // An empty value is a mistake in the command line and gives 2, unlike a well-formed number
        // that is not found, which gives 1.
        QTest::newRow("empty receipt number") << pdf + QStringList{"--receipt="} << 2 << "--receipt"
                                              << "FOLDER/out.pdf";
        // The receipt exists, so only the template name can make this run fail.
        QTest::newRow("template name climbing out of the folder")
            << receipt("A-001") + QStringList{"--template", "../../../../etc/passwd"} << 1 << "找不到模板"
            << "FOLDER/out.pdf";
        // An empty fragment is contained in any text, so the wording of the error is left open
        // here. The unwritten path is the folder itself: the program must not create it to make
        // room for the file.
        QTest::newRow("PDF into a folder that is not there")
            << QStringList{"--print-pdf", "FOLDER/没有/out.pdf", "--data", "FOLDER", "--receipt", "A-001"}
            << 1 << ""
            << "FOLDER/没有";
        // 304 characters with the ending, more than the 255 common file systems allow for one
        // name. No path is checked afterwards, as an empty last column skips that step.
        QTest::newRow("PDF file name too long")
            << QStringList{"--print-pdf", "FOLDER/" + QString(300, u'x') + ".pdf",
                           "--data",      "FOLDER",
                           "--receipt",   "A-001"}
            << 1 << ""
            << "";
        QTest::newRow("PDF onto a folder")
            << QStringList{"--print-pdf", "FOLDER/目录.pdf", "--data", "FOLDER", "--receipt", "A-001"} << 1
            << ""
            << "";
        // A name used as a format string would lose or replace its % marks. The ending .csv is
        // what gets refused, with .xls named in the message.
        QTest::newRow("export file name with format marks")
            << QStringList{"--export-receipts", "FOLDER/%n%s%1.csv", "--data", "FOLDER"} << 2 << ".xls"
            << "FOLDER/%n%s%1.csv";
        // Both dates are valid on their own; only their order is wrong.
        QTest::newRow("export dates the wrong way round")
            << QStringList{"--export-receipts", "FOLDER/a.xls", "--from", "2024-03-06", "--to",
                           "2024-03-05",        "--data",       "FOLDER"}
            << 2 << "开始日期 2024-03-06 晚于结束日期 2024-03-05"
            << "FOLDER/a.xls";
        QTest::newRow("statistics grouped by a piece of SQL")
            << QStringList{"--stats", "--group-by", "Grade, (select Password from tb_User) --", "--data",
                           "FOLDER"}
            << 2 << "不能按"
            << "";
        QTest::newRow("statistics over a day that does not exist")
            << QStringList{"--stats", "--to", "2024-02-30' or '1'='1", "--data", "FOLDER"} << 2 << "--to"
            << "";
        QTest::newRow("import from a missing file named with format marks")
            << QStringList{"--import-receipts", "FOLDER/%n%s%1.xls", "--data", "FOLDER"} << 1
            << "无法读取文件"
            << "";
        // Whether the five steps up reach an existing file depends on how deep the data folder
        // lies. The answer has to be the same either way.
        QTest::newRow("import from a file climbing out of the folder")
            << QStringList{"--import-receipts", "FOLDER/../../../../../etc/passwd", "--data", "FOLDER"} << 1
            << "无法读取文件"
            << "";
        QTest::newRow("import from a folder")
            << QStringList{"--import-receipts", "FOLDER/目录.pdf", "--data", "FOLDER"} << 1 << "无法读取文件"
            << "";
        // This file exists and can be opened, so the refusal has to come from its content not
        // being a workbook.
        QTest::newRow("import from the database file itself")
            << QStringList{"--import-receipts", "FOLDER/Data/Data.dll", "--data", "FOLDER"} << 1
            << "无法读取文件"
            << "";
        QTest::newRow("import with a statement for a file name")
            << QStringList{"--import-receipts", "a.xls'; delete from tb_ReceiptMain; --", "--data", "FOLDER"}
            << 1 << "无法读取文件"
            << "";
        QTest::newRow("unknown option")
            << QStringList{"--import-everything", "FOLDER/a.xls"} << 2 << "未知的选项：--import-everything"
            << "";
        QTest::newRow("unknown option after a known argument")
            << QStringList{"FOLDER", "--verbose"} << 2 << "未知的选项：--verbose"
            << "";
    }
    void answersAndChangesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, fragment);
        QFETCH(QString, unwritten);
        Fixture f;
        QVERIFY(f.ready);
        // absolutePath() has no trailing slash, so FOLDER/out.pdf turns into a path with a single
        // separator.
        const QString folder = QDir(f.db.Path()).absolutePath();
        const QByteArray before = FileDigest(f.db.DatabasePath());
        arguments.replaceInStrings(QStringLiteral("FOLDER"), folder);

        const bool choosesPlatform = arguments.contains(QStringLiteral("--print-pdf"));
        const ProgramRun run = RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments,
                                          choosesPlatform ? QString() : QStringLiteral("no-such-platform"));
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
        if (exitCode == 2) // the usage follows a wrong command line
            QVERIFY2(run.err.contains(QStringLiteral("用法：")), qPrintable(run.err));
        // replace() changes the string in place, hence the copy. QFile::exists is also true for
        // folders, which the row with the missing folder relies on.
        if (!unwritten.isEmpty())
            QVERIFY(!QFile::exists(QString(unwritten).replace(QStringLiteral("FOLDER"), folder)));
        QCOMPARE(FileDigest(f.db.DatabasePath()), before);
    }

    // Receipt numbers made of SQL in an imported workbook are numbers like any other: stored as written, and
    // the stored receipts stay as they were; the one equal to a stored number is a duplicate.
    void importsNumbersMadeOfSql() {
        Fixture f;
        QVERIFY(f.ready);
        // Only the first equals a stored number. The last differs from A-002 by its line break and
        // must count as new, which would fail if the import trimmed it.
        const QStringList numbers{"A-001", "A-001' OR '1'='1", "x'); delete from tb_ReceiptMain; --", "A-00%",
                                  "A-002\n"};
        // The sheet has no column for the student's name, so the imported receipts are expected
        // below with nothing after the bar.
        QList<QStringList> rows{{"单据编号", "制单日期"}};
        for (const QString& number : numbers)
            rows.append({number, "2024-03-05"});
        const QString path = f.db.Path() + QStringLiteral("收据.xls");
        QVERIFY(SpreadsheetFiles::WriteXls(path, TextRows(rows), QStringLiteral("收据")).ok);

        const ProgramRun run =
            RunProgram(QStringLiteral(RECEIPTDESK_PATH), {"--import-receipts", path, "--data", f.db.Path()},
                       QStringLiteral("no-such-platform"));
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        // 5 rows are 4 new and 1 duplicate. A duplicate is no failure: the exit code is 0 and
        // stderr stays empty.
        QVERIFY2(run.out.startsWith(QStringLiteral("导入结果: 总数 5，成功 4，重复 1\n")),
                 qPrintable(run.out));
        ResultSet stored;
        QVERIFY(GetQuery(stored,
                         QStringLiteral("select ReceiptNO, StudentName from tb_ReceiptMain order by Id")));
        QStringList texts;
        for (stored.First(); !stored.Eof(); stored.Next())
            texts << stored.AsString(QStringLiteral("ReceiptNO")) + u'|' +
                         stored.AsString(QStringLiteral("StudentName"));
        QCOMPARE(texts, QStringList({"A-001|张小明", "A-002|张小明", "A-001' OR '1'='1|",
                                     "x'); delete from tb_ReceiptMain; --|", "A-00%|", "A-002\n|"}));
    }

    // A settings file no program wrote (here 2 MB) is refused at once with a message instead of being read
    // for every value; it is not rewritten either.
    void refusesAnOversizedSettingsFile() {
        Fixture f;
        QVERIFY(f.ready);
        const QString path = IniResolvePath(kConfigFile);
        QFile file(path);
        // Append keeps the settings already in the file, so it is refused for its size while its
        // beginning is still intact.
        QVERIFY(file.open(QIODevice::Append));
        // 2,097,152 bytes, twice the limit the message names. The line break written before them
        // keeps the padding off the last settings line.
        const QByteArray padding(2 * 1024 * 1024, ';');
        QVERIFY(file.write("\n" + padding + "\n") > 0);
        file.close();
        // Taken after the padding is written and the file closed, so the comparison at the end
        // covers both the program's run and the write tried below.
        const QByteArray before = FileDigest(path);

        const ProgramRun run =
            RunProgram(QStringLiteral(RECEIPTDESK_PATH),
                       {"--export-receipts", f.db.Path() + QStringLiteral("a.xls"), "--data", f.db.Path()},
                       QStringLiteral("no-such-platform"));
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("超过 1 MB")), qPrintable(run.err));
        QVERIFY(!QFile::exists(f.db.Path() + QStringLiteral("a.xls")));

        // The same limit holds for the helpers called in this process: the write reports failure,
        // and the read gives an empty string, neither the stored value nor the default passed in.
        QVERIFY(!IniWriteString(kMainSection, QStringLiteral("Probe"), QStringLiteral("1")));
        QCOMPARE(IniReadString(kMainSection, QStringLiteral("DBKey"), QStringLiteral("default")), QString());
        QCOMPARE(FileDigest(path), before);
    }
};

QTEST_MAIN(TestFaultCommandLine)
#include "tst_faultcommandline.moc"
