// bench_database: how the database layer performs on a receipt table the size of a busy office's.
//
//   bench_database [--rows N] [--folder DIR]
//
// Builds a fresh encrypted database holding N receipts (default 100000) in DIR (default: a temporary folder,
// removed afterwards), then times
//   [2] fetching the whole receipt table through GetQuery, and reading every cell of the result once,
//   [3] the sqlcipher shell running the same query on the same file (the yardstick for [2]),
//   [4] single-row inserts through ExecSQLWithId,
//   [5] opening the file with its key.
// It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/MyHelper.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Bench;

namespace {

constexpr int kRounds = 3;     // runs of the fetch and of the shell
constexpr int kInserts = 1000; // single-row inserts in [4]
constexpr int kOpens = 10;     // opens in [5]

const QString kFetchSql = QStringLiteral("select * from tb_ReceiptMain");

// ---------------------------------------------------------------------------------------------------------
// [3] The sqlcipher shell

int Run(int argc, char* argv[], const QString& folder, int rows) {
    // [1] in a child process; the parent has no threads yet, so forking is safe.
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;

    QCoreApplication app(argc, argv);
    AppEnvironment::SetProgramFolder(folder);
    DatabaseSession::LoadSettings();
    const SqlConnection::Options options = DatabaseSession::CurrentOptions();

    // [2] and [3], in rounds so that a change of machine load touches both alike.
    SqlError error;
    if (!DatabaseSession::Connection(&error)) {
        Fail(error.message);
        return 1;
    }
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    const QByteArray queryScript = ShellScript(options, kFetchSql);
    // "select 1" does not read the file, so SQLCipher never derives the key; a look at the schema does.
    const QByteArray startScript = ShellScript(options, QStringLiteral("select count(*) from sqlite_master"));
    const QByteArray select1Script = ShellScript(options, QStringLiteral("select 1"));

    const double peakBefore = PeakRssMb();
    double peakAfter = 0;
    std::vector<double> fetch, touch, shellQuery, shellStart, shellSelect1;
    int rowCount = 0, fieldCount = 0;
    qint64 memory = 0, textBytes = 0;
    QString shellError;
    for (int round = 0; round < kRounds; ++round) {
        {
            ResultSet rs;
            QElapsedTimer timer;
            timer.start();
            const bool ok = GetQuery(rs, kFetchSql);
            fetch.push_back(Seconds(timer));
            if (!ok)
                return 1; // GetQuery has reported why
            peakAfter = std::max(peakAfter, PeakRssMb());
            rowCount = rs.RecordCount();
            fieldCount = rs.FieldCount();
            memory = rs.MemoryBytes();

            timer.start();
            qint64 bytes = 0;
            for (int row = 0; row < rowCount; ++row) {
                for (int field = 0; field < fieldCount; ++field)
                    bytes += rs.Utf8(row, field).size();
            }
            touch.push_back(Seconds(timer));
            textBytes = bytes;
        }
        if (shell.isEmpty() || !shellError.isEmpty())
            continue;
        for (auto [script, times] :
             {std::pair{&queryScript, &shellQuery}, std::pair{&startScript, &shellStart},
              std::pair{&select1Script, &shellSelect1}}) {
            const ShellRun run = RunShell(shell, options.path, *script);
            if (!run.ok) {
                shellError = run.error;
                break;
            }
            times->push_back(run.seconds);
        }
    }

    Print(QStringLiteral("[2] Fetch \"%1\" with GetQuery (connection already open; opening is timed in [5])")
              .arg(kFetchSql));
    Print(QStringLiteral("    %1; %2 rows x %3 columns").arg(Describe(fetch)).arg(rowCount).arg(fieldCount));
    Print(QStringLiteral("    ResultSet::MemoryBytes %1 MB; peak RSS %2 MB before the fetch, %3 MB after")
              .arg(Num(Mb(memory), 1), Num(peakBefore, 1), Num(peakAfter, 1)));
    Print(QStringLiteral("    reading every cell once (Utf8 size, %1 MB of text): %2")
              .arg(Num(Mb(textBytes), 1), Describe(touch)));

    const Summary ours = Summarize(fetch);
    if (shell.isEmpty()) {
        Print(
            QStringLiteral("[3] sqlcipher shell: not found on PATH (Debian package \"sqlcipher\"), skipped"));
    } else if (!shellError.isEmpty()) {
        Print(QStringLiteral("[3] sqlcipher shell: failed, skipped (%1)").arg(shellError));
    } else {
        const Summary raw = Summarize(shellQuery);
        const Summary start = Summarize(shellStart);
        const Summary net{raw.best - start.best, raw.median - start.median};
        Print(QStringLiteral(
                  "[3] sqlcipher shell (%1), same query, output to /dev/null; wall time of the process")
                  .arg(shell));
        Print(QStringLiteral("    query:                    %1").arg(Describe(shellQuery)));
        Print(QStringLiteral("    start-up, key derived:    %1").arg(Describe(shellStart)));
        Print(QStringLiteral(
            "      (PRAGMAs + select count(*) from sqlite_master: reads page 1, runs PBKDF2)"));
        Print(QStringLiteral("    start-up with select 1:   %1").arg(Describe(shellSelect1)));
        Print(QStringLiteral("      (does not read the file, so no key derivation: not subtracted)"));
        Print(QStringLiteral("    query net of start-up:    best %1 s, median %2 s")
                  .arg(Num(net.best, 3), Num(net.median, 3)));
        // The rounds alternate ours and the shell, so the ratio within a round is the one least moved by a
        // change of machine speed between rounds.
        QStringList perRound;
        for (std::size_t i = 0; i < fetch.size() && i < shellQuery.size(); ++i)
            perRound << Num(fetch[i] / (shellQuery[i] - shellStart[i]), 2);
        Print(QStringLiteral(
                  "    ours / shell net:         best %1x, median %2x, per round %3 (target <= 1.2x)")
                  .arg(Num(ours.best / net.best, 2), Num(ours.median / net.median, 2),
                       perRound.join(QLatin1Char(' '))));
        Print(QStringLiteral("    ours / shell raw:         best %1x, median %2x")
                  .arg(Num(ours.best / raw.best, 2), Num(ours.median / raw.median, 2)));
    }

    // [4] Single-row inserts, each its own transaction, as the receipt window writes them.
    {
        QString sql;
        int columnCount = 0;
        const std::vector<SqlParams> rowsToInsert = MakeReceiptInserts(kInserts, &sql, &columnCount);
        if (rowsToInsert.empty())
            return 1;
        int failed = 0;
        QElapsedTimer timer;
        timer.start();
        for (const SqlParams& params : rowsToInsert) {
            if (ExecSQLWithId(sql, params) <= 0)
                ++failed;
        }
        const double seconds = Seconds(timer);
        Print(QStringLiteral(
                  "[4] %1 single-row inserts with ExecSQLWithId (%2 columns, autocommit, synchronous "
                  "FULL, %3)")
                  .arg(kInserts)
                  .arg(columnCount)
                  .arg(QStorageInfo(folder).fileSystemType()));
        Print(QStringLiteral("    total %1 s, %2 ms per insert%3")
                  .arg(Num(seconds, 3), Num(seconds * 1000.0 / kInserts, 3))
                  .arg(failed ? QStringLiteral(", %1 FAILED").arg(failed) : QString()));
    }

    // [5] Opening the file with its key.
    {
        DatabaseSession::CloseConnection();
        std::vector<double> opens;
        for (int i = 0; i < kOpens; ++i) {
            SqlConnection connection;
            QElapsedTimer timer;
            timer.start();
            if (!connection.Open(options, &error)) {
                Fail(error.message);
                return 1;
            }
            opens.push_back(Seconds(timer) * 1000.0);
        }
        double sum = 0;
        for (const double ms : opens)
            sum += ms;
        Print(QStringLiteral(
                  "[5] SqlConnection::Open with key (key derivation, schema read, PRAGMAs), %1 times")
                  .arg(kOpens));
        Print(QStringLiteral("    mean %1 ms, best %2 ms")
                  .arg(Num(sum / kOpens, 2), Num(*std::min_element(opens.begin(), opens.end()), 2)));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_database", QStringLiteral("Database benchmark: %1 receipts"), Run, 100000,
                true);
}
