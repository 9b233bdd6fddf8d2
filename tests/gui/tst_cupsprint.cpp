/*
 * Sends real print jobs to the system's default CUPS printer and judges them by the PDF files that
 * turn up in the folder named by RECEIPTDESK_CUPS_PDF_DIR. Both tests skip when that variable is
 * empty. Each notes the PDFs already there, prints, waits for new ones, reads them back and
 * deletes what it found. A file counts as the test's own simply by being new, so nothing else may
 * print into that folder meanwhile.
 */
#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptMain.h"
#include "report/ReportOutput.h"
#include "support/PdfProbe.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestFolder.h"
#include "support/TestTemplates.h"
#include "widgets/DataGridView.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

namespace {

// Returns bare file names as a set, so that subtracting an earlier snapshot leaves just the new
// files.
QSet<QString> PdfFiles(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.cbegin(), names.cend());
}

// Waits (at most a minute) for `count` new PDF files that poppler can read, each with the text it holds.
QHash<QString, PdfProbe> WaitForNewPdfs(const QString& folder, const QSet<QString>& before, int count) {
    QHash<QString, PdfProbe> found;
    const QDeadlineTimer deadline(60000);
    // Running out of time is no error here: the map comes back short and the caller's size check
    // fails. It can also hold more than `count`, since a round takes every readable new file.
    while (!deadline.hasExpired() && found.size() < count) {
        QTest::qWait(500);
        for (const QString& name : PdfFiles(folder) - before) {
            if (found.contains(name))
                continue;
            const PdfProbe probe = ProbePdf(QDir(folder).filePath(name));
            if (probe.ok && probe.pages > 0) // cups-pdf may still be writing it otherwise
                found.insert(name, probe);
        }
    }
    return found;
}

// The word with this text on the first page of the file.
PdfWord Word(const QString& path, const QString& text) {
    for (const PdfWord& word : PdfWords(path, 0)) {
        if (word.text == text)
            return word;
    }
    // These coordinates make the offset check below fail: with one word missing the offset is far
    // from the expected 10 mm, with both missing it is 0.
    return PdfWord{QStringLiteral("<missing>"), -1000, -1000};
}

} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT

private slots:
    // The list's "打印" through the real system printer: the default printer without a dialog, the page
    // size of the template, the printer's calibration applied, the counter raised.
    void printsOnTheDefaultPrinter() {
        const QString out = qEnvironmentVariable("RECEIPTDESK_CUPS_PDF_DIR");
        if (out.isEmpty())
            QSKIP("No test printer: run scripts/setup-test-printer.sh as root (scripts/test.sh does) and set "
                  "RECEIPTDESK_CUPS_PDF_DIR to the folder it prints; the real print path is not tested.");
        // Once the variable is set, a missing folder or printer is a failure and no longer a
        // reason to skip.
        QVERIFY2(QFileInfo(out).isDir(), qPrintable(out));
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        QVERIFY2(!printer.isNull(), "CUPS is said to be set up, but there is no default printer");

        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        AppEnvironment::SetClock([] { return QDateTime(QDate(2027, 1, 15), QTime(10, 0, 0)); });
        CurrentUser() = TUser{"1", "王会计", QString(), kRoleAdmin, kStatusValid};
        CurrentReceipt() = TReceiptMain();
        // The milliseconds give each run its own numbers; the letter in front tells the two
        // receipts apart in the printed text.
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const QString plain = QStringLiteral("P%1").arg(stamp);
        const QString shifted = QStringLiteral("S%1").arg(stamp);
        for (const QString& number : {plain, shifted})
            QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Total) "
                            "values (?, '2027-01-15 09:00:00', '张小明', 100)",
                            {number}));
        QVERIFY(!TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据")).isEmpty());

        const QSet<QString> before = PdfFiles(out);
        TfrmList list;
        for (const QString& number : {plain, shifted}) {
            // The second receipt goes out with the printer's calibration: 10 mm right, 5 mm down.
            Report::SetCalibrationFor(printer.printerName(), number == plain
                                                                 ? Report::Calibration{}
                                                                 : Report::Calibration{10, 5, 1, 1});
            for (int r = 0; r < list.tvList->RecordCount(); ++r) {
                if (list.tvList->Value(r, "ReceiptNo") == number) {
                    list.tvList->SetFocusedRecord(r);
                    UpdateGridSelection(list.tvList, GridCell{r, 0});
                }
            }
            // If the loop found no such row, the current receipt is still the old one, and this
            // check stops the test before the wrong one is printed.
            QCOMPARE(CurrentReceipt().ReceiptNo, number);
            list.btnPrint->click();
            QCOMPARE(prompt.Messages().size(), 0);
        }
        ResultSet counts;
        // Each receipt yields its print count followed by the user's name, here "1王会计". Both
        // entries are alike, so the order in which group_concat joins them does not matter.
        QVERIFY(GetQuery(counts, "select group_concat(PrintCount || LastPrintMan) from tb_ReceiptMain"));
        QCOMPARE(counts.Text(0, 0), QStringLiteral("1王会计,1王会计"));

        const QHash<QString, PdfProbe> pdfs = WaitForNewPdfs(out, before, 2);
        // Set up before the checks because a failing QCOMPARE returns at once; the guard still
        // deletes the files then.
        const auto removeThem = qScopeGuard([&] {
            for (const QString& name : pdfs.keys())
                QFile::remove(QDir(out).filePath(name));
        });
        QCOMPARE(pdfs.size(), 2);
        QHash<QString, QString> fileOf; // receipt number → file
        for (auto it = pdfs.cbegin(); it != pdfs.cend(); ++it) {
            const PdfProbe& pdf = it.value();
            QCOMPARE(pdf.pages, 1);
            QVERIFY2(qAbs(pdf.pageSizesMm[0].width() - 241) < 1 && qAbs(pdf.pageSizesMm[0].height() - 93) < 1,
                     qPrintable(QStringLiteral("%1 x %2 mm")
                                    .arg(pdf.pageSizesMm[0].width())
                                    .arg(pdf.pageSizesMm[0].height())));
            QVERIFY2(pdf.pageTexts[0].contains(QStringLiteral("晓舟幼儿园专用收据")) &&
                         pdf.pageTexts[0].contains(QStringLiteral("张小明")),
                     qPrintable(pdf.pageTexts[0]));
            // The files are matched to receipts by the number in their text; neither file name nor
            // order of arrival is relied on.
            for (const QString& number : {plain, shifted}) {
                if (pdf.pageTexts[0].contains(number))
                    fileOf.insert(number, QDir(out).filePath(it.key()));
            }
        }
        QCOMPARE(fileOf.size(), 2);
        // With the plain number at (50, 20) mm, the shifted one has to be within 0.5 mm of (60,
        // 25) on each axis.
        const PdfWord a = Word(fileOf[plain], plain);
        const PdfWord b = Word(fileOf[shifted], shifted);
        QVERIFY2(
            qAbs(b.xMm - a.xMm - 10) < 0.5 && qAbs(b.yMm - a.yMm - 5) < 0.5,
            qPrintable(QStringLiteral("(%1, %2) → (%3, %4) mm").arg(a.xMm).arg(a.yMm).arg(b.xMm).arg(b.yMm)));
        AppEnvironment::SetClock({});
    }

    // A job cancelled half-way sends nothing to the printer: the next job's file is the only one to come.
    void cancelledJobSendsNothing() {
        const QString out = qEnvironmentVariable("RECEIPTDESK_CUPS_PDF_DIR");
        if (out.isEmpty())
            QSKIP("No test printer (see printsOnTheDefaultPrinter).");
        TestFolder folder;
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const auto job = [&](const QString& title, int pages) {
            Report::PrintJob j;
            j.title = title;
            for (int i = 0; i < pages; ++i) {
                Report::DrawStep step;
                step.rectMm = QRectF(10, 10, 100, 10);
                step.text = QStringLiteral("%1 page %2").arg(title).arg(i + 1);
                step.font = Report::FontSpec{QStringLiteral("WenQuanYi Micro Hei"), 12};
                j.pages.append(Report::DrawPage{QSizeF(210, 297), {step}});
            }
            return j;
        };
        const QSet<QString> before = PdfFiles(out);
        Report::PrintJob cancelled = job(QStringLiteral("C") + stamp, 3);
        // Returning false stops the job: the callback lets pages below 2 pass and refuses from 2
        // on, so the three-page job is broken off part way.
        cancelled.progress = [](int page, int) { return page < 2; };
        const Report::PrintOutcome first = Report::Printer().Print(cancelled);
        QVERIFY(first.cancelled && !first.ok);
        // The second job shows that the printer works, so the absence of the first cannot be
        // mistaken for a dead queue.
        const Report::PrintOutcome second = Report::Printer().Print(job(QStringLiteral("D") + stamp, 1));
        QVERIFY2(second.ok, qPrintable(second.error));

        const QHash<QString, PdfProbe> pdfs = WaitForNewPdfs(out, before, 1);
        QTest::qWait(2000); // a file of the cancelled job, had it been sent, would have come first
        // Listed afresh after the extra wait, so a late or unreadable file counts as well; had the
        // cancelled job been sent, this would hold two names. Deletion comes before the checks, so
        // that a failing one leaves no files behind.
        const QSet<QString> added = PdfFiles(out) - before;
        for (const QString& name : added)
            QFile::remove(QDir(out).filePath(name));
        QCOMPARE(pdfs.size(), 1);
        QCOMPARE(added.size(), 1);
        QVERIFY2(pdfs.cbegin().value().pageTexts.value(0).contains(QStringLiteral("D") + stamp),
                 qPrintable(pdfs.cbegin().value().pageTexts.value(0)));
    }
};

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
