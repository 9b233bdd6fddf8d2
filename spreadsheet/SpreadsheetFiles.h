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
// continue on further sheets (named as SheetName tells), each with the header row; columns beyond 256 are
// left out (error says so, ok stays true). Texts longer than 4,110 characters are cut there.
WriteResult WriteXls(const QString& path, const SheetSource& source, const QString& sheetName,
                     const Progress& progress = {});
// An Excel 2007+ workbook (.xlsx) through libxlsxwriter; one sheet of at most 1,048,575 data rows (more
// is refused) and 16,384 columns (more are left out as above). Texts longer than 32,767 characters are cut.
WriteResult WriteXlsx(const QString& path, const SheetSource& source, const QString& sheetName,
                      const Progress& progress = {});

// The name of the number-th (1, 2, ...) of count worksheets written for sheetName: the characters
// [ ] : * ? / \ and control characters become '_' (an apostrophe too at either end), and the name is cut so
// that it and the largest sheet number fit in 31 characters. The first sheet carries no number
// ("收费", "收费2", "收费3"); without a name the sheets are "Sheet1", "Sheet2", ...
QString SheetName(const QString& sheetName, int number = 1, int count = 1);

struct ReadResult {
    bool ok = false;
    QString error;
    QList<QStringList> rows; // every row of the worksheet, the header row included, as texts
    QStringList sheetNames;  // the names of all worksheets of the workbook
};
// A worksheet (the first unless sheetIndex says otherwise) of an .xls file (FreeXL). Numbers without
// spurious decimals (12.5 → "12.5", 3 → "3", 13800138000 → "13800138000", 0.1 + 0.2 → "0.3"; 15
// significant digits, never an exponent), dates as "yyyy-MM-dd", date-times as "yyyy-MM-dd HH:mm:ss",
// times as "HH:mm:ss", text as it is; empty cells, and booleans and error values as Excel keeps them as ""
// (a boolean that a program keeps as a number in a boolean format, as LibreOffice does, reads "1" or "0").
// A formula reads as the result saved with it: a number as the other numbers (also when the cell has a
// date format, which is not looked at for formulas: a date computed by a formula reads as its serial
// number, e.g. "46027"), a text as it is, a boolean or an error value as "". Every row has the same number
// of cells; trailing rows and columns without any text are left out. A damaged, truncated, empty, encrypted
// or mislabelled file gives ok = false and a clear error; FreeXL runs in a child process, so that no file
// can bring the program down.
ReadResult ReadXls(const QString& path, int sheetIndex = 0);
// The first worksheet (in the workbook's order) of an .xlsx file: libzip opens the container, Qt's XML
// stream reader the parts. Texts (shared and inline strings) as they are, a formula as its last result;
// numbers as ReadXls writes them; a number in a date format (the built-in ones and any format with d, m, y, h
// or s outside quotes and brackets) as "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss" after what the
// format shows; booleans "TRUE" and "FALSE"; error values and empty cells "". Rows padded as ReadXls does. A
// damaged, truncated or encrypted file, or one too large to read (more than kMaxCells cells in the padded
// table, parts that unpack to more than 256 MB (a zip bomb), a text over a million characters), gives ok =
// false and a clear error.
ReadResult ReadXlsx(const QString& path);
// A text file of comma-separated values (tab-separated when its first line holds tabs and no comma):
// UTF-8 with or without a byte order mark, UTF-16 with one, else GBK (GB 18030) as Chinese office programs
// save it. Quoted fields may hold separators, doubled quotes and line breaks. Every cell is text as it
// stands; sheetNames holds the file's base name. Files over 256 MB and tables over kMaxCells cells are
// refused.
ReadResult ReadCsv(const QString& path);
// The first worksheet of an .xls, .xlsx or .csv file, told apart by the file's first bytes (a compound file,
// a zip container) and otherwise by its extension (.csv, .txt); any other file gives ok = false, and so does
// an .xls sheet of more than kMaxCells cells.
ReadResult ReadWorkbook(const QString& path);
// The open-file dialog's filter for ReadWorkbook: all three kinds first, then each on its own.
QString WorkbookFilter();
// The most cells (rows × columns after padding) ReadXlsx, ReadCsv and ReadWorkbook hand back.
constexpr qsizetype kMaxCells = 5'000'000;

} // namespace SpreadsheetFiles
