#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the workbook readers (.xls, .xlsx, .csv) share: the form of their failures, numbers written as a
// spreadsheet shows them, and the shape of the table they hand back.
namespace SheetTable {

// "无法读取文件：PATH（REASON）".
QString ReadFailure(const QString& path, const QString& reason);
// Reads the first eight bytes of a file about to be read as a workbook into head. Empty text when they were
// read; otherwise the failure (as ReadFailure gives it): the file is missing, is no file, is empty or cannot
// be opened.
QString ReadHead(const QString& path, QByteArray& head);
// The first eight bytes of every .xls workbook (a compound document).
QByteArray XlsSignature();
// A number as a spreadsheet shows it in a wide column: 15 significant digits, no exponent, no trailing
// zeros (12.5 → "12.5", 3 → "3", 13800138000 → "13800138000", 0.1 + 0.2 → "0.3"); empty for infinity and
// NaN.
QString PlainNumber(double value);
// Why a file is not read: it is damaged or cut short; it is encrypted with a password.
QString Damaged();
QString Encrypted();
// Why a table larger than SpreadsheetFiles::kMaxCells is not read.
QString TooManyCells();
// Drops the trailing rows and columns without any text and gives every row the same number of cells.
void Trim(QList<QStringList>& rows);

} // namespace SheetTable
