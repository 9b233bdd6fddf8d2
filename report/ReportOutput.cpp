#include "report/ReportOutput.h"

#include "db/AtomicFile.h"
#include "db/FileSafety.h"
#include "helpers/ADOHelper.h"
#include "helpers/IniHelper.h"
#include "helpers/SettingKeys.h"

#include <QDir>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

namespace Report {

namespace {

const QString kNoPrinter = QStringLiteral("没有找到默认打印机，请先在系统中安装打印机并设为默认打印机。");
const QString kNoPages = QStringLiteral("没有要输出的页面。");

// The page exactly as laid out: a custom size in millimetres (A4 and the other standard sizes are
// recognised as such), upright as given, no margins. A page wider than high stays so; it is not turned.
QPageLayout LayoutFor(const DrawPage& page) {
    const QPageSize size(page.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

// Paints the job's pages onto device, each page in its own size, asking job.progress before each one.
// False when the progress answered "cancel" (the pages so far are painted, the painter still open).
bool PaintPages(QPainter& painter, QPagedPaintDevice& device, const PrintJob& job, double dpiX, double dpiY,
                const Calibration& calibration) {
    const int count = int(job.pages.size());
    for (int i = 0; i < count; ++i) {
        if (job.progress && !job.progress(i, count))
            return false;
        if (i > 0) {
            device.setPageLayout(LayoutFor(job.pages.at(i)));
            device.newPage();
        }
        PaintPage(painter, job.pages.at(i), dpiX, dpiY, calibration);
    }
    return true;
}

// The default printer of the system, taken without a dialog. All pages go out as one job.
//
// The pages are painted through QPrinter (the printer's resolution and page sizes) into a spool file first
// and handed to CUPS only once the last page is done. Printing straight to the queue would not let the clerk
// cancel: Qt's CUPS engine cannot abort a print run and submits whatever was painted when the painter ends.
// Handing the file over ourselves also tells us when CUPS refuses the job, which QPrinter keeps quiet about.
class SystemPrinter final : public ReportPrinter {
public:
    PrintOutcome Print(const PrintJob& job) override {
        PrintOutcome outcome;
        if (job.pages.isEmpty()) {
            outcome.error = kNoPages;
            return outcome;
        }
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            outcome.error = kNoPrinter;
            return outcome;
        }
        outcome.printerName = info.printerName();

        // No ".pdf" ending: QPrinter would take that for a request to write a PDF file instead of printing,
        // and stop checking the page size against the printer.
        QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/receiptdesk-print-XXXXXX"));
        if (!spool.open()) {
            outcome.error = QStringLiteral("无法准备打印任务：%1").arg(spool.errorString());
            return outcome;
        }
        spool.close();

        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(job.title);
        printer.setCopyCount(1);
        printer.setOutputFileName(spool.fileName());
        // The painter's (0,0) is the paper's corner: the template places everything itself.
        printer.setFullPage(true);
        if (!printer.setPageLayout(LayoutFor(job.pages.first()))) {
            outcome.error = QStringLiteral("打印机“%1”不支持 %2 × %3 毫米的纸张。")
                                .arg(outcome.printerName)
                                .arg(job.pages.first().sizeMm.width())
                                .arg(job.pages.first().sizeMm.height());
            return outcome;
        }
        const Calibration calibration = CalibrationFor(outcome.printerName);

        QPainter painter;
        if (!painter.begin(&printer)) {
            outcome.error = QStringLiteral("无法准备打印任务（%1）。").arg(outcome.printerName);
            return outcome;
        }
        if (!PaintPages(painter, printer, job, printer.logicalDpiX(), printer.logicalDpiY(), calibration)) {
            painter.end(); // into the spool file, which goes away unsent
            outcome.cancelled = true;
            return outcome;
        }
        if (!painter.end()) {
            outcome.error = QStringLiteral("无法准备打印任务（%1）。").arg(outcome.printerName);
            return outcome;
        }

        // As QPrinter would submit it: the queue's own name (without an instance), the paper as a media
        // name the printer knows or a custom size, one-sided.
        const QByteArray queue = outcome.printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const QByteArray media = printer.pageLayout().pageSize().key().toLocal8Bit();
        cups_option_t* options = nullptr;
        int optionCount = cupsAddOption("media", media.constData(), 0, &options);
        optionCount = cupsAddOption("sides", "one-sided", optionCount, &options);
        const int jobId = cupsPrintFile(queue.constData(), QFile::encodeName(spool.fileName()).constData(),
                                        job.title.toUtf8().constData(), optionCount, options);
        cupsFreeOptions(optionCount, options);
        if (jobId == 0) {
            outcome.error = QStringLiteral("打印机“%1”没有接受打印任务：%2")
                                .arg(outcome.printerName, QString::fromUtf8(cupsLastErrorString()));
            return outcome;
        }
        outcome.ok = true;
        return outcome;
    }
};

ReportPrinter*& InstalledPrinter() {
    static ReportPrinter* printer = nullptr;
    return printer;
}

QString CalibrationText(const Calibration& c) {
    // QString::number writes "." whatever the locale.
    return QStringList{QString::number(c.offsetXMm, 'g', 12), QString::number(c.offsetYMm, 'g', 12),
                       QString::number(c.scaleX, 'g', 12), QString::number(c.scaleY, 'g', 12)}
        .join(QLatin1Char(';'));
}

} // namespace

ReportPrinter& Printer() {
    static SystemPrinter system;
    return InstalledPrinter() ? *InstalledPrinter() : system;
}

void SetPrinter(ReportPrinter* printer) {
    InstalledPrinter() = printer;
}

Calibration CalibrationFor(const QString& printerName) {
    if (printerName.trimmed().isEmpty())
        return {};
    const QStringList parts =
        IniReadString(kCalibrationSection, printerName, QString()).split(QLatin1Char(';'));
    if (parts.size() != 4)
        return {};
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toDouble(&ok); // "." only: toDouble reads the C locale
        if (!ok)
            return {};
    }
    // A value that could not come from the calibration (no scale, or a shift off the paper) is ignored.
    if (values[2] <= 0 || values[3] <= 0 || qAbs(values[0]) > 100 || qAbs(values[1]) > 100)
        return {};
    return Calibration{values[0], values[1], values[2], values[3]};
}

void SetCalibrationFor(const QString& printerName, const Calibration& calibration) {
    if (printerName.trimmed().isEmpty())
        return;
    if (calibration.IsIdentity())
        IniDeleteKey(kCalibrationSection, printerName);
    else
        IniWriteString(kCalibrationSection, printerName, CalibrationText(calibration));
}

bool WritePdf(const PrintJob& job, const QString& path, QString* error) {
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (job.pages.isEmpty())
        return fail(kNoPages);
    const QString shown = QDir::toNativeSeparators(path);

    if (const QString problem = FileSafety::OutputTargetProblem(path, {QStringLiteral("pdf")});
        !problem.isEmpty())
        return fail(problem);

    // Written to a temporary file beside the target and renamed at the end: a failed or cancelled export
    // leaves no half-written file, and an existing file stays until the new one is complete.
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入 PDF 文件“%1”：%2").arg(shown, file.Error()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(job.title);
        writer.setCreator(kProductName);
        writer.setPageLayout(LayoutFor(job.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.Cancel();
            return fail(QStringLiteral("无法写入 PDF 文件“%1”").arg(shown));
        }
        if (!PaintPages(painter, writer, job, writer.resolution(), writer.resolution(), Calibration())) {
            painter.end();
            file.Cancel();
            return fail(QStringLiteral("已取消，没有写入 PDF 文件。"));
        }
        painter.end();
    }
    if (!file.Commit())
        return fail(QStringLiteral("无法写入 PDF 文件“%1”，原有的文件没有改动：%2").arg(shown, file.Error()));
    return true;
}

} // namespace Report
