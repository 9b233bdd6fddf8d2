#pragma once

#include "report/ReportOutput.h"

#include <QString>

#include <functional>

class QWidget;

// Long output from a window: the pages go out while a progress window counts them and offers "取消".
namespace Report {

// Prints the job on Report::Printer(). A job sent is noted (UiPrompt::Notify: the job's title, its pages and
// the printer's name); a failure is shown to the clerk; a cancelled job is not reported (the clerk cancelled
// it).
PrintOutcome PrintWithProgress(PrintJob job, QWidget* parent);
// Writes the job as a PDF file (Report::WritePdf); false with the reason in error when it failed or was
// cancelled. Nothing is shown.
bool WritePdfWithProgress(PrintJob job, const QString& path, QWidget* parent, QString* error);

// Tests: answers the progress calls instead of the progress window (false cancels the job); an empty
// function brings the window back.
void SetPrintProgressOverride(std::function<bool(int page, int pageCount)> progress);

} // namespace Report
