#pragma once

#include "db/ResultSet.h"
#include "receipts/ReceiptMain.h"
#include "report/ReportOutput.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Printing receipts through a template, without windows: which receipts a print covers, the two datasets a
// template is filled from ("d": the receipts, "t": the interface texts in use), the laid-out pages, and the
// print counter that a completed print raises. The list's preview and print, the editor's save-and-print and
// the command line's PDF output all go through here.
namespace ReceiptPrinting {

// The receipts a print covers: in single mode the current receipt (ReceiptNo), in batch mode the ticked ones
// (ReceiptNos, in the list's order). No receipt: message says what to do.
struct Selection {
    QStringList numbers;
    QString message;
};
Selection SelectedReceipts(bool batch, const TReceiptMain& receipt);

// The copy mark a print carries after printCount completed prints of the receipt: nothing on its first
// print, "副本（第N次打印）" on a reprint, N being the print about to be made (printCount + 1).
QString CopyMark(qint64 printCount);
// The completed prints of row `row` of a receipt result (its PrintCount; 0 when missing or empty).
qint64 PrintCountOf(const ResultSet& rows, int row);

// The field of dataset "d" that holds each receipt's copy mark, after the table's columns.
inline const QString kCopyMarkField = QStringLiteral("CopyMark");
// The fields of dataset "d" made from receipt rows with these columns: the columns, then CopyMark.
QStringList DatasetFields(const QStringList& columns);
// Adds row `row` of `from` to a dataset built with DatasetFields(from.FieldNames()), with its copy mark.
void AddDatasetRow(const ResultSet& from, int row, const QString& copyMark, ResultSetBuilder& to);

// What a template is filled from.
struct Datasets {
    // Every column of tb_ReceiptMain and CopyMark, one row per receipt found, in the order asked for.
    ResultSet d;
    ResultSet t; // row id 2 of tb_Translate
};
// Reads the receipts numbered `numbers` (each once, in the order given; numbers are bound values) and the
// interface texts; each receipt's CopyMark is the mark of its next print, so that the pages of a preview, a
// print and the PDF output show the mark of the print they would make. Numbers without a receipt are left
// out and named in `missing`. False with the database's message in `error` when a query fails; nothing is
// shown to anyone.
bool LoadDatasets(const QStringList& numbers, Datasets& datasets, QStringList* missing, QString* error);

// A print made ready: the template loaded, the receipts read and laid out.
struct Prepared {
    enum class Problem { None, Template, Database, NoReceipts };
    Problem problem = Problem::None;
    QString error;        // for the clerk, when problem is not None
    Report::PrintJob job; // the pages; job.title names the receipts
    QStringList numbers;  // the receipts on the pages, in page order
    QStringList missing;  // numbers asked for that have no receipt
    bool ok() const { return problem == Problem::None; }
};
Prepared Prepare(const QString& templatePath, const QStringList& numbers);

// The print counter after a completed print: PrintCount + 1, LastPrintMan = user, LastPrintTime = now, for
// every receipt in numbers, all with the same time. Values are bound; long lists go in several statements.
// Failures are shown by the database routines; false then.
bool CountPrint(const QStringList& numbers, const QString& user, const QDateTime& now);

} // namespace ReceiptPrinting
