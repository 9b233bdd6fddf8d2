#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The program's command-line modes (receiptdesk --export-receipts …, --print-pdf …, --init-data, …), for
// scripts and scheduled jobs: none opens a window or needs a display. Each mode is one entry of a table: its
// option, its usage line, whether it needs the GUI library (fonts, PDF output), and what it does with the
// arguments. The runner gives every mode the same frame: exit code 0 when done, 1 when the work failed, 2 for
// a wrong command line (followed by the usage line); what succeeded goes to stdout, the rest to stderr.
namespace CommandLineModes {

enum ExitCode { Done = 0, Failed = 1, WrongCommandLine = 2 };

struct Outcome {
    int exitCode = Done;
    QStringList out; // lines for stdout
    QStringList err; // lines for stderr

    static Outcome Success(const QString& line) { return {Done, {line}, {}}; }
    static Outcome Failure(const QString& line) { return {Failed, {}, {line}}; }
    static Outcome WrongArguments(const QString& line) { return {WrongCommandLine, {}, {line}}; }
};

struct Mode {
    QString option;        // "--export-receipts"; also recognised written "--export-receipts=…"
    QString usage;         // one line showing how the command is written
    bool needsGui = false; // run in a GUI application on the offscreen platform
    // Does the work with the arguments that follow the program's name.
    std::function<Outcome(const QStringList& arguments)> run;
};

// The mode whose option is among the arguments (the program's name excluded); nullptr when none is.
const Mode* Find(const QList<Mode>& modes, const QStringList& arguments);
// Runs the mode, prints its lines (the usage line after a wrong command line) and answers the exit code.
int Run(const Mode& mode, const QStringList& arguments);
// The first argument written as an option ("--…"), for arguments in which Find found no mode: the program
// must not open its windows for a mistyped mode. Empty when there is none.
QString UnknownOption(const QStringList& arguments);
// Says that option is unknown, prints every mode's usage line and answers WrongCommandLine.
int RefuseUnknownOption(const QList<Mode>& modes, const QString& option);

// The steps most modes share once their arguments are read: the program folder (when one was given; else the
// executable's), SQLCipher present, the database settings read. A failure comes back as its outcome.
std::optional<Outcome> OpenDataFolder(const QString& folder, const QString& whatFails);

} // namespace CommandLineModes
