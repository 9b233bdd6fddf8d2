/*
 * Runs the built program as a child process with --print-pdf and reads back the PDF it writes,
 * while the option parser is tested in-process through ReceiptPdfExport::ParseArguments. Each
 * program test first builds a Fixture, which fills a test database and installs two templates, and
 * then passes that folder on with --data. The two processes meet in that folder, so a test that
 * changes data closes its connection before it starts the program. Afterwards the test compares
 * the exit code, the program's output and either the PDF's pages or the absence of a file.
 */
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "receipts/ReceiptPdfExport.h"
#include "report/DefaultTemplates.h"
#include "support/PdfProbe.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestTemplates.h"

#include <QFileInfo>
#include <QTest>

namespace {

// The built program, run without any display and without a platform chosen: it must pick one itself.
ProgramRun RunProgram(const QStringList& arguments) {
    // The leading :: names the global helper that takes a program path, not this wrapper.
    // RECEIPTDESK_PATH has to expand to a string literal, because QStringLiteral accepts nothing
    // else.
    return ::RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments);
}

// Joins the print counts of all receipts into one string, so four untouched receipts read
// "0,0,0,0". A failed query gives an empty string, which no caller expects, so the comparison
// there fails.
QString PrintCounts() {
    ResultSet rs;
    if (!GetQuery(rs, "select group_concat(PrintCount) from tb_ReceiptMain"))
        return {};
    return rs.Text(0, 0);
}

// Four receipts, the one-per-page template "收据" (current: index 1 of the sorted catalogue) and the
// three-per-sheet template "三张一页".
struct Fixture {
    TestDatabase db;
    ScriptedPrompt prompt;
    // Stays false when the constructor returns early. A test has to check it before using the
    // data, since a constructor has no result to return.
    bool ready = false;
    Fixture() {
        if (!db.IsValid())
            return;
        // The quote in A'003 has to survive both the SQL, where the number is bound and not pasted
        // in, and the command line.
        for (const char* number : {"A-001", "A-002", "A'003", "A-004"}) {
            if (!ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Total) "
                         "values (?, '2024-03-01 09:00:00', '张小明', 100)",
                         {QString::fromUtf8(number)}))
                return;
        }
        ready =
            !TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据")).isEmpty() &&
            !TestTemplates::Install(TestTemplates::ThreePerSheet(), QStringLiteral("三张一页")).isEmpty() &&
            WriteSetting(Setting::TemplateIndex, 1);
        // The queries above opened a connection in this process; it is closed so that the program
        // works on the folder alone. Later queries open it again, which is why tests that change
        // more data repeat this call.
        DatabaseSession::CloseConnection();
    }
};

} // namespace

class TestReceiptPdf : public QObject {
    Q_OBJECT

private slots:
    void parsesCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // path|numbers|template|data, or a fragment of the error
        QTest::newRow("one receipt") << QStringList{"--print-pdf", "a.pdf", "--receipt", "A-1"} << true
                                     << "a.pdf|A-1||";
        // Mixes "--name value" with "--name=value" and puts the file in the middle. Repeated
        // --receipt options add up in the order given, so B before A yields "B,A".
        QTest::newRow("several, in order, every option")
            << QStringList{"--receipt",         "B",           "--data",     "/srv/kg",
                           "--print-pdf=a.pdf", "--receipt=A", "--template", "三张一页"}
            << true << "a.pdf|B,A|三张一页|/srv/kg";
        QTest::newRow("no receipt") << QStringList{"--print-pdf", "a.pdf"} << false << "--receipt";
        QTest::newRow("no file") << QStringList{"--receipt", "A", "--print-pdf"} << false
                                 << "--print-pdf 后面缺少";
        QTest::newRow("template twice")
            << QStringList{"--print-pdf", "a.pdf", "--receipt", "A", "--template", "x", "--template", "y"}
            << false << "--template 只能给一次";
        // One letter too many must be refused, not taken for --receipt.
        QTest::newRow("unknown option")
            << QStringList{"--print-pdf", "a.pdf", "--receipts", "A"} << false << "未知的选项：--receipts";
        QTest::newRow("stray argument")
            << QStringList{"--print-pdf", "a.pdf", "--receipt", "A", "B"} << false << "多余的参数：B";
    }
    void parsesCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        const ReceiptPdfExport::ParsedArguments parsed = ReceiptPdfExport::ParseArguments(arguments);
        QCOMPARE(parsed.ok, ok);
        if (!ok) {
            QVERIFY2(parsed.error.contains(expected), qPrintable(parsed.error));
            return;
        }
        const ReceiptPdfExport::Request& r = parsed.request;
        // Joining the four fields allows one comparison; an option that was not given leaves its
        // part empty, as in "a.pdf|A-1||".
        QCOMPARE(QStringList({r.path, r.numbers.join(u','), r.templateName, r.dataFolder}).join(u'|'),
                 expected);
    }

    // The receipts in the order given, laid out as the template says, and no print counted.
    void programWritesThePdf_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("pageTexts"); // receipt numbers expected on each page
        QTest::addColumn<double>("width");
        // Without --template the stored index decides. The width tells the layouts apart: 241 mm
        // here, 210 mm for the sheet with three receipts.
        QTest::newRow("current template, one per page")
            << QStringList{"--receipt", "A'003", "--receipt", "A-001"} << "收据"
            << QStringList{"A'003", "A-001"} << 241.0;
        // Four receipts at three per sheet need two pages, 3 + 1. The order given differs from the
        // order of insertion, so a page sorted by id would fail.
        QTest::newRow("three per sheet")
            << QStringList{"--receipt", "A-004",     "--receipt", "A-001",      "--receipt",
                           "A-002",     "--receipt", "A'003",     "--template", "三张一页"}
            << "三张一页" << QStringList{"A-004 A-001 A-002", "A'003"} << 210.0;
    }
    void programWritesThePdf() {
        QFETCH(QStringList, options);
        QFETCH(QString, templateName);
        QFETCH(QStringList, pageTexts);
        QFETCH(double, width);
        Fixture f;
        QVERIFY(f.ready);
        const QString path = f.db.Path() + QStringLiteral("收据.pdf");
        const ProgramRun run = RunProgram(QStringList{"--print-pdf", path, "--data", f.db.Path()} + options);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The number of receipts is the number of --receipt flags in the row: four flags on two
        // pages for the sheet template. The path is filled in last, so a % in it cannot be
        // mistaken for a marker.
        QCOMPARE(run.out, QStringLiteral("已用模板“%1”输出 %2 张收据（%3 页）到 %4\n")
                              .arg(templateName)
                              .arg(options.count("--receipt"))
                              .arg(pageTexts.size())
                              .arg(path));

        const PdfProbe pdf = ProbePdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(pdf.pages, pageTexts.size());
        // PDF sizes are in points, and half a millimetre leaves room for rounding: 595 pt is 209.9
        // mm. The comparison of page counts above ensures that page 0 exists.
        QVERIFY(qAbs(pdf.pageSizesMm[0].width() - width) < 0.5);
        for (int p = 0; p < pdf.pages; ++p) {
            // The numbers of a page, in the order they appear on it.
            QStringList numbers;
            for (const QString& word : pdf.pageTexts[p].split(u' ')) {
                if (word.startsWith(QLatin1String("A-")) || word.startsWith(QLatin1String("A'")))
                    numbers << word;
            }
            QCOMPARE(numbers.join(u' '), pageTexts[p]);
        }
        QCOMPARE(PrintCounts(), QStringLiteral("0,0,0,0"));
    }

    // The PDF counts no print, so it shows the copy mark of the next one; a void receipt shows its reason.
    void pdfShowsTheNextCopyMarkAndTheVoidReason() {
        Fixture f;
        QVERIFY(f.ready);
        QVERIFY(!TestTemplates::Install(Report::DefaultTemplates().first().report, QStringLiteral("标准"))
                     .isEmpty());
        // Two prints so far make the next one the third, which is the number the copy mark must
        // show. A-001 keeps its count of 0 and serves as the page without any mark.
        QVERIFY(ExecSQL("update tb_ReceiptMain set PrintCount = 2, Status = '作废', VoidReason = '重复开具' "
                        "where ReceiptNO = 'A-002'"));
        DatabaseSession::CloseConnection();
        const QString path = f.db.Path() + QStringLiteral("收据.pdf");
        const ProgramRun run = RunProgram({"--print-pdf", path, "--data", f.db.Path(), "--template", "标准",
                                           "--receipt", "A-001", "--receipt", "A-002"});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        const PdfProbe pdf = ProbePdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(pdf.pages, 2);
        QVERIFY2(!pdf.pageTexts[0].contains(QStringLiteral("副本")) &&
                     !pdf.pageTexts[0].contains(QStringLiteral("作废")),
                 qPrintable(pdf.pageTexts[0]));
        QVERIFY2(pdf.pageTexts[1].contains(QStringLiteral("副本（第3次打印）")) &&
                     pdf.pageTexts[1].contains(QStringLiteral("作废原因：重复开具")),
                 qPrintable(pdf.pageTexts[1]));
        // The count is still 2: the mark is worked out for the page without being stored.
        QCOMPARE(PrintCounts(), QStringLiteral("0,2,0,0"));
    }

    // The default templates take their captions from the interface texts in use: a kindergarten's own
    // names for a fee item, the class and the amounts are what the receipt prints.
    void defaultTemplatesPrintTheTextsInUse_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("printed");
        const QList<Report::NamedTemplate> templates = Report::DefaultTemplates();
        QTest::newRow("standard A4") << 0
                                     << QStringList{"托育费", "年级：大一班", "应缴金额（大写）",
                                                    "幼儿：张小明"};
        QTest::newRow("overlay 241x93") << 1 << QStringList{"应缴：￥", "尚欠：￥"};
        QTest::newRow("three per sheet")
            << 2 << QStringList{"托育费", "年级：大一班", "应缴：￥", "尚欠：￥"};
        // The rows use indexes 0 to 2, so a template added to or dropped from the defaults fails
        // here until the rows are adapted.
        QCOMPARE(templates.size(), 3);
    }
    void defaultTemplatesPrintTheTextsInUse() {
        QFETCH(int, index);
        QFETCH(QStringList, printed);
        Fixture f;
        QVERIFY(f.ready);
        QVERIFY(!TestTemplates::Install(Report::DefaultTemplates().at(index).report, QStringLiteral("默认"))
                     .isEmpty());
        QVERIFY(ExecSQL("update tb_Translate set Item1 = '托育费', Grade = '年级', Total = '应缴', "
                        "Unpay = '尚欠', StudentName = '幼儿' where id = 2"));
        QVERIFY(ExecSQL("update tb_ReceiptMain set Grade = '大一班' where ReceiptNO = 'A-001'"));
        DatabaseSession::CloseConnection();
        const QString path = f.db.Path() + QStringLiteral("收据.pdf");
        const ProgramRun run = RunProgram(
            {"--print-pdf", path, "--data", f.db.Path(), "--template", "默认", "--receipt", "A-001"});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        const PdfProbe pdf = ProbePdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        const QString text = pdf.pageTexts.join(QLatin1Char('\n'));
        for (const QString& expected : printed)
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
        // Total was renamed to 应缴, so a caption fixed in the template instead of read from the
        // texts would show up as 应收.
        QVERIFY2(!text.contains(QStringLiteral("应收")), qPrintable(text));
    }

    void programRefusesAndWritesNothing_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fragment");
        // One unknown number refuses the whole request, although A-001 exists; no partial PDF is
        // written.
        QTest::newRow("unknown receipt")
            << QStringList{"--receipt", "A-001", "--receipt", "Z-9"} << 1 << "找不到单据：Z-9";
        QTest::newRow("unknown template") << QStringList{"--receipt", "A-001", "--template", "无此模板"} << 1
                                          << "找不到模板“无此模板”。可用的模板：三张一页、收据";
        QTest::newRow("template name with its extension")
            << QStringList{"--receipt", "A-001", "--template", "收据.fr3"} << 1 << "找不到模板";
        // Exit code 2 stands for a command line that cannot be used, 1 for a proper request that
        // names something not found.
        QTest::newRow("no receipt given") << QStringList{"--template", "收据"} << 2 << "--receipt";
    }
    void programRefusesAndWritesNothing() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, fragment);
        Fixture f;
        QVERIFY(f.ready);
        const QString path = f.db.Path() + QStringLiteral("收据.pdf");
        const ProgramRun run = RunProgram(QStringList{"--print-pdf", path, "--data", f.db.Path()} + options);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
        const QStringList lines = run.err.trimmed().split(u'\n');
        // Trimming drops the final line break, which would otherwise count as an extra empty line.
        // A refused command line has a second line that mentions --print-pdf; the other refusals
        // are a single line.
        QCOMPARE(lines.size(), exitCode == 2 ? 2 : 1);
        if (exitCode == 2)
            QVERIFY(lines.last().contains(QStringLiteral("--print-pdf")));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestReceiptPdf)
#include "tst_receiptpdf.moc"
