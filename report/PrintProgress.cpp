/*
 * Runs a print or PDF job while a window-modal progress dialog counts its pages and can cancel it.
 * Both entry points work on their own copy of the job: AttachProgress puts a callback into it,
 * then the printer or the PDF writer gets the job and reports pages through that callback, where
 * an answer of false cancels. The override is one function shared by the whole process and copied
 * into a job at its start, so it must be set beforehand.
 */
#include "report/PrintProgress.h"

#include "helpers/ADOHelper.h"
#include "helpers/UiPrompt.h"

#include <QProgressDialog>

#include <memory>

namespace Report {

namespace {

std::function<bool(int, int)>& ProgressOverride() {
    static std::function<bool(int, int)> progress;
    return progress;
}

// Hands the job a progress function: the test's, or one that drives a progress window kept in `dialog`.
void AttachProgress(PrintJob& job, const QString& caption, const QString& pageText, QWidget* parent,
                    std::unique_ptr<QProgressDialog>& dialog) {
    if (ProgressOverride()) {
        job.progress = ProgressOverride();
        return;
    }
    dialog = std::make_unique<QProgressDialog>(caption + QStringLiteral("…"), QStringLiteral("取消"), 0,
                                               int(job.pages.size()), parent);
    dialog->setWindowTitle(caption);
    dialog->setWindowModality(Qt::WindowModal);
    // Short jobs finish before the window would be worth showing.
    dialog->setMinimumDuration(800);
    // The window lives until its owner destroys it, not until the count reaches its maximum.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The callback keeps a plain pointer, so the caller's unique_ptr must outlive the run of the
    // job.
    QProgressDialog* window = dialog.get();
    job.progress = [window, pageText](int page, int pageCount) {
        // Pages arrive counted from 0: page 0 of 3 is shown as 1 of 3.
        window->setLabelText(pageText.arg(page + 1).arg(pageCount));
        window->setValue(page); // also lets the window take a click on "取消"
        return !window->wasCanceled();
    };
}

} // namespace

PrintOutcome PrintWithProgress(PrintJob job, QWidget* parent) {
    std::unique_ptr<QProgressDialog> dialog;
    AttachProgress(job, QStringLiteral("打印"), QStringLiteral("正在打印第 %1 页，共 %2 页…"), parent,
                   dialog);
    const PrintOutcome outcome = Printer().Print(job);
    // Takes the modal window away before a notice or an error comes up.
    dialog.reset();
    if (outcome.ok) {
        const QString printer = outcome.printerName.isEmpty()
                                    ? QStringLiteral("打印机")
                                    : QStringLiteral("打印机“%1”").arg(outcome.printerName);
        UiPrompt::Current().Notify(
            QStringLiteral("已发送到%1：%2，共 %3 页").arg(printer, job.title).arg(job.pages.size()));
    } else if (!outcome.cancelled) {
        ShowError(outcome.error);
    }
    return outcome;
}

bool WritePdfWithProgress(PrintJob job, const QString& path, QWidget* parent, QString* error) {
    std::unique_ptr<QProgressDialog> dialog;
    AttachProgress(job, QStringLiteral("导出PDF"), QStringLiteral("正在写入第 %1 页，共 %2 页…"), parent,
                   dialog);
    return WritePdf(job, path, error);
}

void SetPrintProgressOverride(std::function<bool(int page, int pageCount)> progress) {
    ProgressOverride() = std::move(progress);
}

} // namespace Report
