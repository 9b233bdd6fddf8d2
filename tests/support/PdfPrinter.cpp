/*
 * Takes the place of the printer for tests: while the object lives, print jobs become numbered PDF
 * files in a folder, and their titles, page sizes and texts are recorded for checking.
 */
#include "support/PdfPrinter.h"

#include <QDir>

PdfPrinter::PdfPrinter(const QString& folder) : m_folder(folder) {
    QDir().mkpath(folder);
    Report::SetPrinter(this);
}

PdfPrinter::~PdfPrinter() {
    Report::SetPrinter(nullptr);
}

Report::PrintOutcome PdfPrinter::Print(const Report::PrintJob& job) {
    // Counts refused, cancelled and failed calls too, whereas m_jobs grows only by finished jobs.
    ++m_attempts;
    Report::PrintOutcome outcome;
    if (m_noPrinter) {
        outcome.error = QStringLiteral("没有找到默认打印机，请先在系统中安装打印机并设为默认打印机。");
        return outcome;
    }
    outcome.printerName = kName;
    const int count = int(job.pages.size());
    for (int i = 0; i < count; ++i) {
        // Progress runs through all pages before anything is written, so a cancelled job leaves no
        // file.
        if (job.progress && !job.progress(i, count)) {
            outcome.cancelled = true;
            return outcome;
        }
    }
    Job printed;
    printed.title = job.title;
    printed.path = QDir(m_folder).filePath(QStringLiteral("job%1.pdf").arg(m_jobs.size() + 1));
    Report::PrintJob quiet = job;
    // Progress has been reported above; WritePdf must not report it again.
    quiet.progress = nullptr;
    if (!Report::WritePdf(quiet, printed.path, &outcome.error))
        return outcome;
    for (const Report::DrawPage& page : job.pages) {
        printed.pageSizes.append(page.sizeMm);
        QStringList texts;
        for (const Report::DrawStep& step : page.steps) {
            if (step.kind == Report::DrawStep::Kind::Text)
                texts.append(step.text);
        }
        // One list for each page, even without text, keeps texts in step with pageSizes.
        printed.texts.append(texts);
    }
    m_jobs.append(printed);
    outcome.ok = true;
    return outcome;
}
