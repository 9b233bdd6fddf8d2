// bench_server: the program over a PostgreSQL server on this machine (网络版).
//
//   bench_server [--rows N] [--folder DIR]
//
// Works on the server that RECEIPTDESK_TEST_PG names (host:port:role, the role's password in the password
// file PGPASSFILE names), or else starts one of its own that waits for the disk as a real one does
// (scripts/pg-test-cluster.sh start --durable; removed afterwards). Builds a database file of N receipts
// (default 100000) and moves it to a new database on the server as receiptdesk --copy-to-server does, then,
// over the server: [2] opens the receipt list (creation to first paint) beside psql's own fetch of the same
// columns; [3] saves 1,000 receipts through the editor; [4] one workstation, then two at once, each saving
// receipts through the editor in a process of its own (workstation_driver). It prints figures and asserts
// nothing.

#include "bench/BenchSupport.h"
#include "bench/BenchWindows.h"
#include "db/DatabaseSession.h"
#include "db/ServerCopy.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptList.h"
#include "support/Workstations.h"
#include "widgets/DataGridView.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>

#include <unistd.h>

#include <memory>

using namespace Bench;

namespace {

constexpr int kRounds = 3;
constexpr int kSaves = 1000;
// Saves per workstation process, so two at once make 1,000 together.
constexpr int kDriverSaves = 500;

// The server to work on: the one given, or one of the benchmark's own while it lives.
class BenchServer {
public:
    // The directory is known only for a server that Start() launched, so a server given from
    // outside is left running.
    ~BenchServer() {
        if (!m_dir.isEmpty())
            Script({QStringLiteral("stop"), m_dir});
    }
    // Both ways lead through RECEIPTDESK_TEST_PG: a started server's script output is put into the
    // environment, and the code below parses the variable without caring who set it. An empty
    // variable counts as none given.
    bool Start() {
        if (qEnvironmentVariableIsEmpty("RECEIPTDESK_TEST_PG")) {
            const std::optional<QString> out = Script({QStringLiteral("start"), QStringLiteral("--durable")});
            if (!out) {
                Fail(QStringLiteral("no server given (RECEIPTDESK_TEST_PG) and none could be started"));
                return false;
            }
            // Each line is NAME=value, cut at the first equals sign only, so A=b=c sets A to b=c.
            // Setting the variables in this process lets child processes such as psql inherit
            // them.
            for (const QString& line : out->split(u'\n', Qt::SkipEmptyParts)) {
                qputenv(line.section(u'=', 0, 0).toUtf8().constData(), line.section(u'=', 1).toUtf8());
                // Remembering the directory is what marks the server as the benchmark's own, for
                // Own() and for the destructor. It is stored before the address is checked, so a
                // server started here is stopped even if Start() then fails.
                if (line.startsWith(QLatin1String("RECEIPTDESK_TEST_PG_DIR=")))
                    m_dir = line.section(u'=', 1);
            }
        }
        const QStringList parts = qEnvironmentVariable("RECEIPTDESK_TEST_PG").split(u':');
        // For example, localhost:5433:bench splits into exactly three parts. A host that itself
        // contains colons gives more and is refused.
        if (parts.size() != 3) {
            Fail(QStringLiteral("RECEIPTDESK_TEST_PG must be host:port:role"));
            return false;
        }
        // The database named here is the one Maintain() connects to; Address() swaps in another
        // name for everything else.
        m_server = {parts[0], parts[1].toInt(), QStringLiteral("postgres"), parts[2]};
        return true;
    }
    // A statement on the server's maintenance database.
    bool Maintain(const QString& statement) {
        // Each statement gets a connection of its own to the maintenance database, since
        // PostgreSQL does not drop a database from a session connected to it.
        SqlConnection::Options options;
        options.kind = DatabaseKind::PostgreSQL;
        options.server = m_server;
        SqlConnection db;
        SqlError error;
        qint64 changes = 0;
        if (db.Open(options, &error) && db.Execute(statement, {}, &changes, &error))
            return true;
        Fail(error.message);
        return false;
    }
    ServerAddress Address(const QString& database) const {
        ServerAddress address = m_server;
        address.database = database;
        return address;
    }
    bool Own() const { return !m_dir.isEmpty(); }

private:
    // Gives the script's standard output, or nothing when it cannot be started, takes longer than
    // two minutes or exits with a code other than 0.
    static std::optional<QString> Script(const QStringList& arguments) {
        QProcess script;
        script.start(QStringLiteral(PG_TEST_CLUSTER_SCRIPT), arguments);
        if (!script.waitForFinished(120000) || script.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(script.readAllStandardOutput());
    }
    // Empty unless Start() launched the server.
    QString m_dir;
    ServerAddress m_server;
};

// psql's own fetch of sql with its output thrown away: the wall time of one run.
std::optional<double> RunPsql(const QString& psql, const ServerAddress& server, const QString& sql) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // -X skips the user's psqlrc, which could change the output or the time; -q, -A and -t leave
    // bare unaligned rows. The time returned includes psql's start-up and connection, which
    // OpenList() takes off again.
    process.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                         QStringLiteral("-t"), QStringLiteral("-h"), server.host, QStringLiteral("-p"),
                         QString::number(server.port), QStringLiteral("-U"), server.user,
                         QStringLiteral("-d"), server.database, QStringLiteral("-c"), sql});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return std::nullopt;
    return Seconds(timer);
}

// [2] The list over the server beside psql.
void OpenList(const ServerAddress& server) {
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    const QString query = QString(ReceiptList::ListQuery(false, {}, {}, QString()).sql).replace(u'\n', u' ');
    std::vector<double> open, theirs;
    int shown = 0;
    // Without psql on the PATH the comparison is off from the start, while the list itself is
    // still timed in every round.
    bool psqlFailed = psql.isEmpty();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto list = std::make_unique<TfrmList>();
        list->resize(1400, 800);
        QWidget* viewport = list->tvList->TreeView()->viewport();
        // Construction is read off here and the time from show() to the first paint is added to
        // it, so the figure covers the whole opening.
        const double made = Seconds(timer);
        open.push_back(made + UntilPainted(viewport, [&] { list->show(); }));
        shown = list->tvList->RecordCount();
        // The window is destroyed before psql runs, and the next round builds a new one.
        list.reset();
        if (psqlFailed)
            continue;
        // A select of one constant costs little beyond starting and connecting, so the difference
        // approximates the fetch alone: 0.90 s less 0.05 s counts as 0.85 s. One failure of either
        // run ends the comparison for good, even if earlier rounds succeeded.
        const std::optional<double> fetch = RunPsql(psql, server, query);
        const std::optional<double> start = RunPsql(psql, server, QStringLiteral("select 1"));
        psqlFailed = !fetch || !start;
        if (!psqlFailed)
            theirs.push_back(*fetch - *start);
    }
    Print(QStringLiteral("[2] The receipt list over %1 receipts on the server").arg(shown));
    Print(QStringLiteral("    creation to first paint:   %1").arg(Describe(open)));
    if (psqlFailed) {
        Print(QStringLiteral("    psql: not found or failed, no comparison"));
        return;
    }
    Print(QStringLiteral("    psql, the same select to /dev/null, net of its start-up: %1")
              .arg(Describe(theirs)));
    const Summary ours = Summarize(open);
    const Summary shell = Summarize(theirs);
    // Best is divided by best and median by median: a best of 0.60 s against 0.40 s prints as
    // 1.50x.
    Print(QStringLiteral("    list opening / psql: best %1x, median %2x (target <= 1.5x)")
              .arg(Num(ours.best / shell.best, 2), Num(ours.median / shell.median, 2)));
}

// Receipts per second of drivers saving at once (each its count), from what they printed.
std::optional<double> SavingRate(const QString& folder, int drivers) {
    // Every driver gets the same number of saves but a name of its own, ending in 0, 1 and so on.
    QList<QStringList> commands;
    for (int d = 0; d < drivers; ++d)
        commands << QStringList{QStringLiteral("save"), QString::number(kDriverSaves),
                                QStringLiteral("工作站%1").arg(d)};
    Workstations workstations(QStringLiteral(WORKSTATION_DRIVER_PATH), folder, commands);
    if (!workstations.Go())
        return std::nullopt;
    // Matches a whole line such as "saved 500 in 12.5 s". Any other line is taken as a failure: it
    // is printed and no rate is returned.
    static const QRegularExpression saved(QStringLiteral("^saved (\\d+) in ([0-9.]+) s$"));
    double slowest = 0;
    int total = 0;
    const QStringList outcome = workstations.Finish();
    for (const QString& line : outcome) {
        const QRegularExpressionMatch match = saved.match(line);
        if (!match.hasMatch()) {
            Print(QStringLiteral("    workstation: %1").arg(line));
            return std::nullopt;
        }
        total += match.captured(1).toInt();
        // The drivers run side by side, so the slowest sets the time for all. Two drivers saving
        // 500 each in 10.0 s and 12.5 s give 1000 / 12.5 = 80 receipts per second.
        slowest = std::max(slowest, match.captured(2).toDouble());
    }
    // Without a positive time there is nothing to divide by, so no rate is given.
    return slowest > 0 ? std::optional<double>(total / slowest) : std::nullopt;
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed before it, and on every return from here
    // on a server of its own is stopped.
    BenchServer server;
    if (!server.Start())
        return 1;
    // The process id keeps runs on a shared server apart. The name has only lower-case letters,
    // digits and underscores, so it needs no quoting in the statements.
    const QString database = QStringLiteral("receiptdesk_bench_%1").arg(::getpid());
    // PostgreSQL accepts an encoding other than that of template1 only when copying template0.
    if (!server.Maintain(
            QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(database)))
        return 1;
    const ServerAddress address = server.Address(database);
    Print(QStringLiteral("    server %1%2")
              .arg(address.Text(), server.Own() ? QStringLiteral(" (its own, fsync on)") : QString()));

    AppEnvironment::SetProgramFolder(folder);
    const bool written =
        WriteSetting(Setting::DBKind, KindText(DatabaseKind::PostgreSQL)) &&
        WriteSetting(Setting::PgHost, address.host) && WriteSetting(Setting::PgPort, address.port) &&
        WriteSetting(Setting::PgDatabase, address.database) && WriteSetting(Setting::PgUser, address.user);
    DatabaseSession::LoadSettings();
    // Stays 1 until all stages have run. From here on failures fall through to the end instead of
    // returning, so that the new database is dropped.
    int result = 1;
    if (written) {
        QElapsedTimer timer;
        timer.start();
        const ServerCopy::Result copied =
            ServerCopy::CopyFileToServer(DatabaseSession::FileOptions(), DatabaseSession::ServerOptions());
        Print(QStringLiteral("[1] Copied to the server as --copy-to-server does, checked: %1 s%2")
                  .arg(Num(Seconds(timer), 2),
                       copied.ok ? QString() : QStringLiteral(" FAILED: ") + copied.error));
        if (copied.ok && OpenProgramFolder(folder)) {
            SilentPrompt silent;
            // The prompt is a local object installed by address, so it must be uninstalled before
            // this block ends.
            UiPrompt::Install(&silent);
            OpenList(address);
            {
                // The inner block destroys the editor while the prompt is still installed and the
                // connection not yet closed.
                TfrmEdit editor;
                editor.resize(1100, 800);
                editor.show();
                QApplication::processEvents();
                Print(QStringLiteral("[3] %1 saves through the editor's 仅保存 with %2 receipts stored")
                          .arg(kSaves)
                          .arg(rows));
                TimeEditorSaves(editor, kSaves);
                Print(QStringLiteral("    errors %1").arg(silent.errors));
            }
            UiPrompt::Install(nullptr);
            // Closed first, so that this process keeps out of the way while the workstations are
            // timed.
            DatabaseSession::CloseConnection();
            const std::optional<double> one = SavingRate(folder, 1);
            // Runs after the single workstation has finished, on a database that its saves have
            // already enlarged.
            const std::optional<double> two = SavingRate(folder, 2);
            Print(QStringLiteral("[4] Workstations saving through the editor, %1 receipts each")
                      .arg(kDriverSaves));
            // Rates of 60 alone and 96 together print as 1.60x; 2.00x would mean that the two do
            // not slow each other at all.
            if (one && two)
                Print(QStringLiteral(
                          "    one alone: %1 receipts/s; two at once: %2 receipts/s together (%3x one)")
                          .arg(Num(*one, 0), Num(*two, 0), Num(*two / *one, 2)));
            else
                Print(QStringLiteral("    failed"));
            result = 0;
        }
    }
    // Also covers the paths that did not reach the close above.
    DatabaseSession::CloseConnection();
    // FORCE ends sessions still connected to the database, which would otherwise make PostgreSQL
    // refuse the drop.
    server.Maintain(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_server", QStringLiteral("Server benchmark (网络版): %1 receipts"), Run);
}
