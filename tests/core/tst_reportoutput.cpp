/*
 * Checks the output side of reports: PDF export, the replaceable printer and the calibration kept
 * for each printer. TextPage builds small pages by hand, so no layout code is involved; the PDF
 * tests write them with WritePdf and inspect the result through a probe or the folder's contents.
 * The printer is reached through Report::Printer(), which SetPrinter can redirect for the whole
 * process, so a test that changes it has to change it back. Calibration tests work on the settings
 * file inside a TestFolder.
 */
#include "helpers/IniHelper.h"
#include "helpers/SettingKeys.h"
#include "report/ReportOutput.h"
#include "support/PdfProbe.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A page with one text step, as the layout makes them.
Report::DrawPage TextPage(const QSizeF& sizeMm, const QString& text) {
    Report::DrawStep step;
    step.kind = Report::DrawStep::Kind::Text;
    // Ends at 120 mm across and 32 mm down, so it fits the smallest page used here, 210 mm wide or
    // 93 mm high.
    step.rectMm = QRectF(20, 20, 100, 12);
    step.text = text;
    step.font = Report::FontSpec{QStringLiteral("WenQuanYi Micro Hei"), 12};
    step.color = Qt::black;
    return Report::DrawPage{sizeMm, {step}};
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    // Every page keeps its own size, a form wider than high included, and its text.
    void pdfHasThePagesAsLaidOut() {
        TestFolder folder;
        Report::PrintJob job;
        job.title = QStringLiteral("收据 2 张");
        job.pages << TextPage(QSizeF(241, 93), QStringLiteral("No. A-001 张小明"))
                  << TextPage(QSizeF(210, 297), QStringLiteral("No. B-002 李小红"));
        const QString path = folder.Path() + QStringLiteral("收据.pdf");
        QString error;
        QVERIFY2(Report::WritePdf(job, path, &error), qPrintable(error));
        const PdfProbe pdf = ProbePdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(pdf.pages, 2);
        // The tolerance leaves room for rounding to PDF points of about 0.35 mm: 241 mm is 683.15
        // points, and 683 points are 240.95 mm.
        QVERIFY(qAbs(pdf.pageSizesMm[0].width() - 241) < 0.5 && qAbs(pdf.pageSizesMm[0].height() - 93) < 0.5);
        QVERIFY(qAbs(pdf.pageSizesMm[1].width() - 210) < 0.5 &&
                qAbs(pdf.pageSizesMm[1].height() - 297) < 0.5);
        QVERIFY2(pdf.pageTexts[0].contains(QStringLiteral("A-001")), qPrintable(pdf.pageTexts[0]));
        QVERIFY2(pdf.pageTexts[1].contains(QStringLiteral("李小红")), qPrintable(pdf.pageTexts[1]));
        // The finished PDF must be the only file, so a temporary file left by the export would
        // fail here too.
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files), QStringList{QStringLiteral("收据.pdf")});
    }

    // A failed or cancelled export leaves an existing file as it was and no temporary file behind.
    void failedPdfLeavesNothingHalfWritten() {
        TestFolder folder;
        Report::PrintJob job;
        job.pages << TextPage(QSizeF(241, 93), QStringLiteral("一"))
                  << TextPage(QSizeF(241, 93), QStringLiteral("二"));
        QString error;
        // The folder 没有 was never created, so the target cannot be opened for writing.
        QVERIFY(!Report::WritePdf(job, folder.Path() + QStringLiteral("没有/收据.pdf"), &error));
        QVERIFY2(error.contains(QStringLiteral("无法写入")), qPrintable(error));

        const QString path = folder.Path() + QStringLiteral("old.pdf");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        // Answers true for page values below 1 and false from 1 on; the false answer cancels the
        // export, which then counts as failed.
        job.progress = [](int page, int) { return page < 1; };
        QVERIFY(!Report::WritePdf(job, path, &error));
        QCOMPARE(ReadAll(path), QByteArray("old"));
        // A job without pages is refused as well, and adds no file.
        QVERIFY(!Report::WritePdf(Report::PrintJob{}, path, &error));
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pdf")});
    }

    // Without any printer (no print server reachable) the system printer says so and prints nothing.
    void systemPrinterWithoutPrinterSaysSo() {
        const QByteArray saved = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
        Report::PrintJob job;
        job.pages << TextPage(QSizeF(241, 93), QStringLiteral("一"));
        const Report::PrintOutcome outcome = Report::Printer().Print(job);
        // The variable is put back before the checks, because a failing QVERIFY returns from the
        // function at once. A null value means it was not set before, so it is removed rather than
        // set to an empty text.
        if (saved.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", saved);
        // Having no printer is an error, not a cancellation; the two are told apart by separate
        // flags.
        QVERIFY(!outcome.ok && !outcome.cancelled);
        QCOMPARE(outcome.error,
                 QStringLiteral("没有找到默认打印机，请先在系统中安装打印机并设为默认打印机。"));
    }

    void printerSeamReplacesAndRestores() {
        struct Fake : Report::ReportPrinter {
            Report::PrintOutcome Print(const Report::PrintJob&) override { return {true, false, {}, "fake"}; }
        } fake;
        Report::ReportPrinter* system = &Report::Printer();
        Report::SetPrinter(&fake);
        QCOMPARE(&Report::Printer(), static_cast<Report::ReportPrinter*>(&fake));
        QCOMPARE(Report::Printer().Print({}).printerName, QStringLiteral("fake"));
        // Null selects the system printer again, and the address shows it is the same object as
        // before.
        Report::SetPrinter(nullptr);
        QCOMPARE(&Report::Printer(), system);
    }

    // Stored per printer in [Calibration] as "dx;dy;sx;sy"; anything unreadable counts as no calibration.
    void calibrationPerPrinter_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::newRow("offsets and scales") << "1.5;-0.25;1.01;0.99" << 1.5 << -0.25 << 1.01 << 0.99;
        QTest::newRow("blanks") << " 2 ; 3 ;1;1" << 2.0 << 3.0 << 1.0 << 1.0;
        // One bad part voids the whole entry: the offset does not become 1, and the defaults
        // 0;0;1;1 apply.
        QTest::newRow("decimal comma") << "1,5;0;1;1" << 0.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("three values") << "1;2;1" << 0.0 << 0.0 << 1.0 << 1.0;
        // A scale of 0 also discards the offsets 1 and 2, although those are readable.
        QTest::newRow("zero scale") << "1;2;0;1" << 0.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("text") << "abc" << 0.0 << 0.0 << 1.0 << 1.0;
    }
    void calibrationPerPrinter() {
        QFETCH(QString, stored);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, sx);
        QFETCH(double, sy);
        TestFolder folder;
        QVERIFY(IniWriteString(kCalibrationSection, QStringLiteral("EPSON-LQ"), stored));
        QCOMPARE(Report::CalibrationFor(QStringLiteral("EPSON-LQ")), (Report::Calibration{dx, dy, sx, sy}));
        // A printer with no entry of its own gets the identity, not the values of another printer.
        QVERIFY(Report::CalibrationFor(QStringLiteral("Other")).IsIdentity());
    }

    void calibrationIsWrittenAndRemoved() {
        TestFolder folder;
        const QString config = folder.DataPath(QStringLiteral("Data/Config.ini"));
        Report::SetCalibrationFor(QStringLiteral("EPSON-LQ"), {1.5, -0.25, 1.01, 0.99});
        // Comparing the bytes pins the order dx;dy;sx;sy and the decimal point, which the reader
        // depends on.
        QCOMPARE(ReadAll(config), QByteArray("[Calibration]\nEPSON-LQ=1.5;-0.25;1.01;0.99\n"));
        QCOMPARE(Report::CalibrationFor(QStringLiteral("EPSON-LQ")),
                 (Report::Calibration{1.5, -0.25, 1.01, 0.99}));
        // A default calibration is not stored as 0;0;1;1; the printer's key is taken out of the
        // file.
        Report::SetCalibrationFor(QStringLiteral("EPSON-LQ"), {});
        QVERIFY(!ReadAll(config).contains("EPSON-LQ"));
    }
};

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
