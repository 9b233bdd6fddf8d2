#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The receipt list written to a workbook without the program's windows, for an accountant's scripts and
// scheduled jobs: receiptdesk --export-receipts FILE [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--data FOLDER].
namespace ReceiptExport {

// What the command line asks for.
struct Request {
    QString path;       // the workbook to write, as given
    QDate from;         // invalid: from the first receipt on
    QDate to;           // invalid: up to the last receipt
    QString dataFolder; // the program folder holding Data/; empty: the folder of the executable
};

struct ParsedArguments {
    bool ok = false;
    QString error; // one line in Chinese naming the offending argument
    Request request;
};
// Reads the arguments that follow the program's name. Options take their value as the next argument or
// after '=' (--from=2024-03-01); each may be given once; dates are exactly yyyy-MM-dd and must exist.
// Anything else (another option, a stray argument, a value missing) is an error.
ParsedArguments ParseArguments(const QStringList& arguments);
// One line showing how the command is written.
QString Usage();

struct Result {
    bool ok = false;
    QString message; // the line to print: what was written, or why nothing was
    int rows = 0;    // receipts written
    int sheets = 0;  // worksheets written
};
// Writes the live receipts (not in the recycle bin) with receipt dates from `from` to `to` (either may be
// invalid: open on that side), newest first, with the receipt list's visible columns, to path: an .xls or
// an .xlsx workbook by its extension (any other is refused). Reads through the shared connection as the
// current key settings give it; a database error comes back in message and is not shown to anyone. An
// existing file is replaced only once the new one is complete; on failure nothing is written.
Result Run(const QString& path, const QDate& from, const QDate& to);

} // namespace ReceiptExport
