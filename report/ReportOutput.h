#pragma once

#include "report/ReportLayout.h"
#include "report/ReportPainter.h"

#include <QList>
#include <QString>

#include <functional>

// Where laid-out pages go: the default printer (one job, no dialog, full page, zero margins, page size from
// the template) or a PDF file. Printing sits behind a seam that tests replace.
namespace Report {

struct PrintJob {
    QString title;         // the job's name in the printer queue
    QList<DrawPage> pages; // every page the same size
    // Called before each page is sent; answering false cancels the job (nothing more is sent).
    std::function<bool(int page, int pageCount)> progress;
};

struct PrintOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error;       // in Chinese, for the clerk
    QString printerName; // the printer that took the job
};

class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;
    // Prints on the default printer without a dialog. No printer installed: ok false with a clear message.
    virtual PrintOutcome Print(const PrintJob& job) = 0;
};

// The printer in use: the system's default printer unless a test installed its own (null restores it).
ReportPrinter& Printer();
void SetPrinter(ReportPrinter* printer);

// The calibration stored for a printer (settings, not the template); identity when none is stored.
Calibration CalibrationFor(const QString& printerName);
void SetCalibrationFor(const QString& printerName, const Calibration& calibration);

// Writes the pages as a PDF file (vector text and barcodes, page size from the pages). No calibration.
bool WritePdf(const PrintJob& job, const QString& path, QString* error = nullptr);

} // namespace Report
