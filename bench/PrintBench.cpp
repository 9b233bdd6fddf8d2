// bench_print: rendering a batch of receipts to PDF with the full A4 default template.
//
//   bench_print [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 500) with a logo and a QR picture among the interface texts,
// then, in rounds, reads the rows as printing does, lays them out and writes one PDF of N pages. It prints
// the time of each stage, the total and the peak memory, and asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptPrinting.h"
#include "report/DefaultTemplates.h"
#include "report/ReportLayout.h"
#include "report/ReportOutput.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace Bench;

namespace {

// Each stage collects one figure per round, so the summaries at the end are drawn from three
// values apiece.
constexpr int kRounds = 3;

// Draws a coloured ellipse on white, 8 pixels in from the edges, with the text centred in white,
// and returns it encoded as JPEG at quality 90. Drawing text needs Qt's fonts, so call it only
// once the QGuiApplication exists.
QByteArray Jpeg(int width, int height, const QColor& color, const QString& text) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(color);
    painter.drawEllipse(image.rect().adjusted(8, 8, -8, -8));
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. It replaces a value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppEnvironment::SetProgramFolder(folder);
    DatabaseSession::LoadSettings();
    // The updates have no where clause, so every row of tb_Translate gets the pictures. If the
    // logo cannot be stored, the QR picture is not tried.
    if (!ExecSQLWithBlob(QStringLiteral("update tb_Translate set Logo = :Logo"), QStringLiteral("Logo"),
                         Jpeg(400, 280, QColor(0xc0, 0x30, 0x30), QStringLiteral("LOGO"))) ||
        !ExecSQLWithBlob(QStringLiteral("update tb_Translate set QRCode = :QRCode"), QStringLiteral("QRCode"),
                         Jpeg(300, 300, QColor(0x30, 0x60, 0xc0), QStringLiteral("QR")))) {
        Fail(QStringLiteral("cannot store the pictures"));
        return 1;
    }
    const Report::ReportTemplate report = Report::DefaultTemplates().first().report;
    const QString pdf = folder + QStringLiteral("/receipts.pdf");

    // Taken before the first round, so that the memory the rounds add shows as the difference from
    // the figure taken after them.
    const double peakBefore = PeakRssMb();
    std::vector<double> query, layout, write, total;
    int pages = 0;
    qint64 bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The timer starts once a round and is never restarted, so its readings are cumulative and
        // each stage is a difference. Readings of 0.4, 1.0 and 2.5 s give 0.4 s for reading, 0.6 s
        // for layout, 1.5 s for writing and 2.5 s in total.
        QElapsedTimer timer;
        timer.start();
        ResultSet numbers;
        ReceiptPrinting::Datasets data;
        QStringList wanted;
        QString error;
        if (GetQuery(numbers, QStringLiteral("select ReceiptNO from tb_ReceiptMain order by Id"))) {
            for (int r = 0; r < numbers.RecordCount(); ++r)
                wanted << numbers.Text(r, 0);
        }
        // A failed query also ends here, because it leaves the list empty. LoadDatasets() is then
        // not called and the message carries no further detail.
        if (wanted.isEmpty() || !ReceiptPrinting::LoadDatasets(wanted, data, nullptr, &error)) {
            Fail(QStringLiteral("cannot read the receipts ") + error);
            return 1;
        }
        const double queried = Seconds(timer);
        // The template is handed pointers into data, which must therefore stay alive until the
        // layout is done. Compiling it counts towards the layout time.
        Report::CompiledTemplate compiled(report, Report::ReportData{&data.d, &data.t});
        Report::PrintJob job;
        job.title = QStringLiteral("bench");
        job.pages = compiled.LayoutAll();
        const double laidOut = Seconds(timer);
        if (!Report::WritePdf(job, pdf, &error)) {
            Fail(error);
            return 1;
        }
        const double written = Seconds(timer);
        // Reached only by a round that got through all its stages, so the four lists stay equally
        // long.
        query.push_back(queried);
        layout.push_back(laidOut - queried);
        write.push_back(written - laidOut);
        total.push_back(written);
        // Overwritten each round: the page count and file size printed are those of the last one.
        // The size is read after the last timer reading and so costs no measured time.
        pages = int(job.pages.size());
        bytes = QFileInfo(pdf).size();
    }
    const double peakAfter = PeakRssMb();
    Print(QStringLiteral("[2] %1 receipts, template \"%2\", %3 pages, PDF %4 MB")
              .arg(rows)
              .arg(Report::DefaultTemplates().first().name)
              .arg(pages)
              .arg(Num(Mb(bytes), 1)));
    Print(QStringLiteral("    reading the rows:  %1").arg(Describe(query)));
    Print(QStringLiteral("    layout:            %1").arg(Describe(layout)));
    Print(QStringLiteral("    writing the PDF:   %1").arg(Describe(write)));
    Print(QStringLiteral("    total:             %1 (target <= 10 s)").arg(Describe(total)));
    Print(QStringLiteral("    peak RSS %1 MB before, %2 MB after (target <= 500 MB)")
              .arg(Num(peakBefore, 1), Num(peakAfter, 1)));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_print", QStringLiteral("Print benchmark: %1 receipts"), Run, 500);
}
