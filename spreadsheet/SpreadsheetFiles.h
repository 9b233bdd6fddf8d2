#pragma once

#include "spreadsheet/SheetSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Writing grids to workbooks and reading workbooks into tables of texts.
namespace SpreadsheetFiles {

// Called now and then while writing: rows written so far and in all; answering false cancels the write
// (the unfinished file is removed).
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct WriteResult {
    bool ok = false;
    QString error;  // why the file could not be written (clear Chinese text)
    int sheets = 0; // worksheets written (an .xls sheet holds at most 65,535 data rows)
    bool cancelled = false;
};

// An Excel 97-2003 workbook (BIFF8 in an OLE2 compound file), written by our own writer. Rows beyond 65,535
// continue on further sheets ("Sheet1", "Sheet2", ...), each with the header row; columns beyond 256 are
// left out (error says so, ok stays true).
WriteResult WriteXls(const QString& path, const SheetSource& source, const QString& sheetName,
                     const Progress& progress = {});
// An Excel 2007+ workbook (.xlsx) through libxlsxwriter; one sheet.
WriteResult WriteXlsx(const QString& path, const SheetSource& source, const QString& sheetName,
                      const Progress& progress = {});

struct ReadResult {
    bool ok = false;
    QString error;
    QList<QStringList> rows; // every row of the first worksheet, the header row included, as texts
};
// The first worksheet of an .xls file (FreeXL). Numbers without spurious decimals (12.5 → "12.5", 3 → "3"),
// dates as "yyyy-MM-dd", date-times as "yyyy-MM-dd HH:mm:ss", text as it is. A damaged, truncated, empty or
// mislabelled file gives ok = false and a clear error.
ReadResult ReadXls(const QString& path);

} // namespace SpreadsheetFiles
