#pragma once

#include <QString>
#include <QStringList>

// Receipts rendered to a PDF file without the program's windows, for e-mailing receipts and for scripts:
// receiptdesk --print-pdf FILE.pdf --receipt NO [--receipt NO ...] [--template NAME] [--data FOLDER].
// The pages are laid out by the template exactly as a print would be; it is an export, so no print counter
// changes.
namespace ReceiptPdfExport {

struct Request {
    QString path;         // the PDF file to write, as given
    QStringList numbers;  // the receipts, in the order given
    QString templateName; // a catalogue name (file name without ".fr3"); empty: the current template
    QString dataFolder;   // the program folder holding Data/; empty: the folder of the executable
};

struct ParsedArguments {
    bool ok = false;
    QString error; // one line in Chinese naming the offending argument
    Request request;
};
// Reads the arguments that follow the program's name. Options take their value as the next argument or
// after '=' (--receipt=A-001); --receipt may be given several times, the others once each.
ParsedArguments ParseArguments(const QStringList& arguments);
// One line showing how the command is written.
QString Usage();

struct Result {
    bool ok = false;
    QString message; // the line to print: what was written, or why nothing was
    int receipts = 0;
    int pages = 0;
};
// Renders the receipts with the template into path. An unknown template or receipt number writes nothing.
// The current template is the one at [Main] TemplateIndex of the sorted catalogue (the first one when the
// index lies past the end); the settings file is not changed.
Result Run(const Request& request);

} // namespace ReceiptPdfExport
