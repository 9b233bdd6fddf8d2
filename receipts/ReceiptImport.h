#pragma once

#include "receipts/ImportTable.h"
#include "receipts/ReceiptMain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Receipts brought in from a workbook of 31 columns (A to AE: number, date, the five amounts, the pupil, the
// term, the eight items, the charge period, payment method, accountant, payee, creator), on the import
// skeleton of ImportTable. Each row becomes a new receipt through the editor's own insert, with every derived
// column made by the receipt record's own routines, exactly as the editor makes them.
namespace ReceiptImport {

// The status every imported receipt gets.
inline const QString kImportedStatus = QStringLiteral("批量导入");

// The 31 columns in sheet order (captions of ImportColumns::ReceiptColumns): texts as they are, the entry
// date and the charge period as dates ("yyyy-MM-dd"; empty stays empty), the receipt date as a date-time
// ("yyyy-MM-dd HH:mm:ss", required), the five amounts and the eight items rounded to the cent.
const ImportTable::Columns& Columns();

// The row as the receipt and pupil records the insert stores: the texts and dates as read; each amount and
// item as its canonical nine-decimal text with its digit columns, and for the five amounts also the capital
// text and capital digit columns (DeriveAmount, DeriveItem); Selected "0", Status "批量导入", PrintCount,
// StatusEditCount and DataEditCount "0". Creator comes from the sheet. The totals are the sheet's own; they
// are not worked out from the items.
void FillRecords(const ImportTable::Row& row, TReceiptMain& receipt, TStudent& student);

// The duplicate test of a row: a receipt number that is empty or blanks only counts as a duplicate; so does a
// number already stored (compared exactly, trailing blanks included; receipts in the recycle bin count).
// The reason for the report, empty text when the row is new; nothing when the look-up failed.
std::optional<QString> FindDuplicate(const ImportTable::Row& row, SqlConnection& connection, SqlError* error);

// Imports the rows of a sheet (its first row included, see ImportTable::Run). The pupil register is left
// as it is; the current receipt and pupil are not touched. The import has one line "导入收据" in the audit
// trail, with the numbers imported and the counts, always as the committed transactions left them.
ImportTable::Result Import(const QList<QStringList>& rows, bool firstRowIsTitle,
                           const ImportTable::Progress& progress = {},
                           int batchRows = ImportTable::kBatchRows);

} // namespace ReceiptImport
