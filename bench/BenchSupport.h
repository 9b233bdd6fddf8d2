#pragma once

// What the benchmarks share: printing figures, and a database full of realistic receipts.

#include "db/SqlConnection.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace Bench {

// The program's name in failure messages ("bench_database: ...").
void SetName(const char* name);
void Print(const QString& text);
void Fail(const QString& text);
double Seconds(const QElapsedTimer& timer);
double Mb(qint64 bytes);
// The peak resident set of this process so far (children not included), in MB.
double PeakRssMb();
QString Num(double value, int decimals);

struct Summary {
    double best = 0;
    double median = 0;
};
Summary Summarize(std::vector<double> values);
// "best 1.234 s, median 1.250 s (runs 1.250 1.234 1.301)"
QString Describe(const std::vector<double>& seconds);

struct Arguments {
    int rows = 100000;
    QString folder;
};
// [--rows N] [--folder DIR]; rows is defaultRows when not given. Nothing for a wrong command line.
std::optional<Arguments> ParseArguments(int argc, char* argv[], int defaultRows = 100000);
// The folder to build in: --folder (must not hold a database yet) or a new temporary folder kept in
// temporary. Nothing after a failure (already reported).
std::optional<QString> PrepareFolder(const Arguments& args, std::optional<QTemporaryDir>& temporary,
                                     const char* prefix);

// The entry every benchmark shares: reads [--rows N] [--folder DIR] (printing the usage and answering 2 when
// they are wrong), prepares the folder, prints the title line ("%1" stands for the number of receipts) and
// runs run(argc, argv, folder, rows). withVersions adds the SQLCipher version and the folder to the title.
using RunFunction = int (*)(int argc, char* argv[], const QString& folder, int rows);
int Main(int argc, char* argv[], const char* name, const QString& title, RunFunction run,
         int defaultRows = 100000, bool withVersions = false);

// Lets the Qt programs among the benchmarks run headless when there is no display (before the application
// object is made).
void UseOffscreenWithoutDisplay();
// Points the program at folder (its settings and database), logs the super administrator in and opens the
// shared connection, as the program does at its start. False after a reported failure.
bool OpenProgramFolder(const QString& folder);

// Builds a fresh encrypted database with `rows` realistic receipts in folder/Data/Data.dll, in a child
// process (so that its memory does not count in the parent's peak), printing "[1] Build ..." figures.
// Call before the parent makes a QCoreApplication or any thread. True on success.
bool BuildReceiptDatabaseInChild(int argc, char* argv[], const QString& folder, int rows);
// Runs work in a child process (so that its memory is its own) and waits for it; false when it failed.
bool InChild(const std::function<int()>& work);

// Parameters of `count` new realistic receipts for single-row inserts into the open database, with the
// insert statement (placeholders) in sql and the number of columns it fills in columnCount; empty after a
// reported failure.
std::vector<QList<QVariant>> MakeReceiptInserts(int count, QString* sql, int* columnCount);

// The sqlcipher shell as a yardstick: the wall time of one run of the shell on path with script on stdin
// (the key goes in through stdin, never on the command line).
struct ShellRun {
    bool ok = false;
    double seconds = 0;
    QString error;
};
ShellRun RunShell(const QString& program, const QString& path, const QByteArray& script);
// A script that opens the file as options say and runs statement with its output thrown away.
QByteArray ShellScript(const SqlConnection::Options& options, const QString& statement);

} // namespace Bench
