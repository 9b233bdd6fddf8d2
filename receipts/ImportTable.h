#pragma once

#include "db/SqlConnection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What every spreadsheet import of the program (receipts, pupils) is made of, without widgets:
//  1. a table of columns: sheet column i (0 = column A) fills the field of entry i, taken as that entry says;
//  2. one row reader (ReadRow): the cell texts of a row become the fields' values, or the reason why the row
//     cannot be stored (a date that cannot be read);
//  3. one import loop (Run): every row from the first to import to the last, in order, through the shared
//     connection in transactions of a few hundred rows. A row is a duplicate, is refused for its data, is
//     refused by the database, or is stored; a refused row is reported and skipped, the rows before and
//     after it are stored. A database that fails (a full disk, a read-only or damaged file) stops the import:
//     the committed transactions stay stored, the open one is undone. A progress callback may cancel: the
//     rows done so far stay stored, the rest are not touched.
// An import supplies its columns, its duplicate test and its insert (see ReceiptImport for receipts).
namespace ImportTable {

// How a cell's text is taken.
enum class Taking {
    Text,       // as it is, blanks included
    Trimmed,    // without surrounding blanks
    Amount,     // a number rounded to the cent, half away from zero, written with two decimals ("12.50");
                // an empty cell or one that is not a number gives "0.00"
    ItemAmount, // the same (the import makes an item's columns from it rather than an amount's)
    DateTime,   // "yyyy-MM-dd HH:mm:ss" (a date alone at 00:00:00); an empty cell stays empty
    Date,       // "yyyy-MM-dd"; an empty cell stays empty
};

struct Column {
    QString field;   // the field it fills ("ReceiptNo", "InDate", ...)
    QString caption; // the column's caption in the sample workbook, for messages ("制单日期")
    Taking taking = Taking::Text;
    // A date column that must hold a date: an empty cell is refused like an unreadable one.
    bool required = false;
};
// Sheet column i is entry i. Cells after the last entry are not read.
using Columns = QList<Column>;

// One row as ReadRow took it.
struct Row {
    int number = 0; // the row's number in the import grid: 1 for the first row after the title row, 0 for
                    // the title row itself (the sheet's first row)
    QHash<QString, QString> values; // field → value, every field of the table present
    QString problem;                // why the row cannot be stored; empty when it can
    QString Value(const QString& field) const { return values.value(field); }
};

// Takes the cells of one row (missing cells count as empty) as the columns say. A date column whose text is
// not a date, or a required one left empty, gives the problem "日期无法识别：<caption>“<text>”" (the first
// such column) and an empty value.
Row ReadRow(const Columns& columns, const QStringList& cells, int number);

// The amount a cell holds, rounded to the cent (half away from zero, on the decimal digits written, not on a
// binary double): "12.5" → "12.50", "2.675" → "2.68", "-0.125" → "-0.13"; integer digits grouped by commas
// in threes as a spreadsheet shows them are read too ("3,280.00" → "3280.00", "-1,000.50" → "-1000.50");
// "0.00" for an empty text or one that is not a number ("一百", "1e5", "0,5", "1,00", "1，000").
QString CentAmountText(const QString& text);

struct Result;

// What an import does with one row, inside the loop's open transaction on connection. Neither may show a
// message, begin or end a transaction; a failure comes back in error.
struct RowHandler {
    // The duplicate test of the row: a reason for the report ("重复：…") when the row is already stored (or
    // counts as such), empty text when it is not; nothing when the test failed.
    std::function<std::optional<QString>(const Row& row, SqlConnection& connection, SqlError* error)>
        findDuplicate;
    // Stores the row; false when the database refused it or failed (error tells which, see
    // SqlError::RefusesValues).
    std::function<bool(const Row& row, SqlConnection& connection, SqlError* error)> store;
    // Optional: called in each transaction just before it is committed, with the rows it stored and the
    // counts of the import so far, this transaction's rows included (Result without notStored): the import's
    // line in the audit trail. False (error set) undoes the transaction and ends the import as a failing
    // database does.
    std::function<bool(const QList<Row>& stored, const Result& soFar, SqlConnection& connection,
                       SqlError* error)>
        beforeCommit;
};

// Called after each row: rows done and rows to do in all; answering false cancels the import after that row.
using Progress = std::function<bool(int done, int total)>;

// A row that was not stored, and why.
struct Skipped {
    int number = 0; // as Row::number
    QString reason; // "重复：…", "日期无法识别：…", "保存失败：…"
};

struct Result {
    bool ok = true; // false when the database failed (not opened, not written, a transaction not committed)
    QString error;  // why, in Chinese, and from which row on nothing was imported
    bool cancelled = false;
    int total = 0;            // the rows after the sheet's first row (the grid's rows less the title row)
    int done = 0;             // rows gone through (stored, duplicate or not stored)
    int success = 0;          // rows stored
    int duplicates = 0;       // rows counted as duplicates
    QList<Skipped> notStored; // every row gone through and not stored, duplicates included, in order
    int failed = 0;           // of these, the rows whose storing failed (保存失败)
};

// Rows stored in one transaction.
inline constexpr int kBatchRows = 250;

// Imports rows (the sheet's rows as the grid holds them, its first row included) from the first (1 when
// firstRowIsTitle, else 0) to the last. Row i has the number i. A row is a duplicate when findDuplicate
// names a reason; otherwise a row with a problem is not stored (its problem is the reason); otherwise it is
// stored. A duplicate test or an insert whose values the database refuses (a constraint, a trigger's RAISE)
// makes the row "保存失败：<reason>" and the import goes on; should the database undo the whole open
// transaction with it, the rows of that transaction are gone through again without it. A database that
// fails in a duplicate test or an insert (any other error: a full disk, an I/O error, a read-only or
// damaged file), and a transaction that cannot be begun or committed, end the import (ok false, error
// "保存失败，第 X 行起未导入：<reason>" or "无法写入数据库，第 X 行起未导入：<reason>", X the open
// transaction's first row): the open transaction is undone, what was committed before stays stored, and no
// row after the failure is tried.
Result Run(const QList<QStringList>& rows, bool firstRowIsTitle, const Columns& columns,
           const RowHandler& handler, const Progress& progress = {}, int batchRows = kBatchRows);

// "导入结果: 总数 N，成功 S，重复 D"; after a cancel "；已取消，第 K 行起未导入", after a failure of the
// database "；" and the error.
QString ResultLine(const Result& result);
// "第 N 行" (the title row, number 0: "首行").
QString RowCaption(int number);
// A row's 行号 in the list of rows not stored, on the screen and in the exported workbook: its number
// ("5"), the title row "首行".
QString RowLabel(int number);

// The spreadsheet a clerk may choose: its rows as texts (the first row included) or why it cannot be read
// (a damaged or password-protected workbook, a file of another kind).
struct Sheet {
    bool ok = false;
    QString error;
    QList<QStringList> rows;
};
Sheet ReadSheet(const QString& path);
// The file dialog's filter of the workbooks ReadSheet reads.
QString SheetFilter();

// Writes the rows not stored ("行号", "原因") as an .xls or .xlsx workbook by path's extension, 行号 as
// RowLabel gives it (a number, the title row "首行"); empty text when written, else why not.
QString WriteNotStored(const QString& path, const QList<Skipped>& notStored);

// The command line of an import: receiptdesk OPTION FILE [--no-title] [--data FOLDER].
struct Command {
    QString path;                // the workbook
    bool firstRowIsTitle = true; // false with --no-title
    QString dataFolder;          // the program folder holding Data/; empty: the executable's
};
struct ParsedCommand {
    bool ok = false;
    QString error; // one line in Chinese naming the offending argument
    Command command;
};
ParsedCommand ParseCommand(const QStringList& arguments, const QString& option);
// "用法：receiptdesk OPTION 文件 [--no-title] [--data 程序文件夹]".
QString CommandUsage(const QString& option);
// What the command prints: the result line, then one line per row not stored ("第 N 行：reason").
QStringList ReportLines(const Result& result);

} // namespace ImportTable
