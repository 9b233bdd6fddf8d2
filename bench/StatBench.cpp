// bench_stats: the receipt statistics on a busy office's receipts.
//
//   bench_stats [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 100000), then times the statistics window's query and binding to
// its grid with every filter on and with none, against the sqlcipher shell's own select of the same rows on
// the same file, and `receiptdesk --stats --group-by Grade` as a whole program run. It prints figures and
// asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DateFormats.h"
#include "helpers/GridHelper.h"
#include "receipts/ReceiptStats.h"
#include "widgets/DataGridView.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace Bench;

namespace {

constexpr int kRounds = 3;

// The statement with its bound values written in as SQL literals, for the shell, which binds nothing.
QString WithLiterals(const ReceiptStats::Query& query) {
    QString sql;
    int next = 0;
    for (const QChar c : query.sql) {
        if (c != QLatin1Char('?')) {
            sql += c;
            continue;
        }
        QString value = query.params.value(next++).toString();
        value.replace(QLatin1Char('\''), QStringLiteral("''"));
        sql += QLatin1Char('\'') + value + QLatin1Char('\'');
    }
    return sql.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Every filter on, with the values of a stored receipt, so that the filters find something.
std::optional<ReceiptStats::Filter> EveryFilterOn() {
    ResultSet row;
    if (!GetQuery(row,
                  QStringLiteral("select ReceiptDate, InDate, Paytype, Accountant, Term, Payee, Creator, "
                                 "Status from tb_ReceiptMain where coalesce(IsDeleted, 0) <> 1 "
                                 "order by Id limit 1")) ||
        row.RecordCount() == 0)
        return std::nullopt;
    const QDate day = ReadStrictDate(row.Text(0, 0).left(10));
    ReceiptStats::Filter filter;
    filter.beginDate = {true, day};
    filter.endDate = {true, day};
    filter.inDate = {true, ReadStrictDate(row.Text(0, 1).left(10))};
    filter.paytype = {true, row.Text(0, 2)};
    filter.accountant = {true, row.Text(0, 3)};
    filter.term = {true, row.Text(0, 4)};
    filter.payee = {true, row.Text(0, 5)};
    filter.creator = {true, row.Text(0, 6)};
    filter.status = {true, row.Text(0, 7)};
    return filter;
}

struct Case {
    QString name;
    ReceiptStats::Filter filter;
    std::vector<double> ours;
    std::vector<double> shell;
    int rows = 0;
};

// The program run as a script runs it, its output thrown away; the wall time, or a negative value.
double RunStats(const QString& folder, QString* error) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(RECEIPTDESK_PATH),
                  {QStringLiteral("--stats"), QStringLiteral("--group-by"), QStringLiteral("Grade"),
                   QStringLiteral("--data"), folder});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("exit %1: %2")
                     .arg(process.exitCode())
                     .arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
        return -1;
    }
    return Seconds(timer);
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;
    const std::optional<ReceiptStats::Filter> every = EveryFilterOn();
    if (!every) {
        Fail(QStringLiteral("no receipt to take the filter values from"));
        return 1;
    }
    std::vector<Case> cases = {{QStringLiteral("no filter on"), {}, {}, {}},
                               {QStringLiteral("every filter on"), *every, {}, {}}};

    // [2] Query and binding to the window's grid, against the shell's select of the same rows.
    const QString shellProgram = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    const QByteArray startScript =
        ShellScript(DatabaseSession::CurrentOptions(), QStringLiteral("select count(*) from sqlite_master"));
    QString shellError;
    DataGridView grid(QStringLiteral("tvStat"));
    grid.SetColumns(ReceiptStats::Columns());
    for (int round = 0; round < kRounds; ++round) {
        for (Case& c : cases) {
            QElapsedTimer timer;
            timer.start();
            const ReceiptStats::Query query = ReceiptStats::RowsQuery(c.filter);
            BindcxGrid(&grid, query.sql, query.params);
            c.ours.push_back(Seconds(timer));
            c.rows = grid.RecordCount();
            grid.ClearRows();
            if (shellProgram.isEmpty() || !shellError.isEmpty())
                continue;
            const ShellRun run =
                RunShell(shellProgram, DatabaseSession::DatabasePath(),
                         ShellScript(DatabaseSession::CurrentOptions(), WithLiterals(query)));
            const ShellRun start = RunShell(shellProgram, DatabaseSession::DatabasePath(), startScript);
            if (!run.ok || !start.ok) {
                shellError = run.ok ? start.error : run.error;
                continue;
            }
            c.shell.push_back(std::max(0.0, run.seconds - start.seconds));
        }
    }
    Print(QStringLiteral("[2] Statistics query + bind to the grid (%1 columns)")
              .arg(ReceiptStats::Columns().size()));
    for (const Case& c : cases) {
        Print(QStringLiteral("    %1, %2 receipts: %3").arg(c.name).arg(c.rows).arg(Describe(c.ours)));
        if (shellProgram.isEmpty()) {
            Print(QStringLiteral("      sqlcipher shell: not found on PATH, skipped"));
        } else if (!shellError.isEmpty()) {
            Print(QStringLiteral("      sqlcipher shell: failed (%1), skipped").arg(shellError));
        } else {
            const Summary ours = Summarize(c.ours);
            const Summary theirs = Summarize(c.shell);
            Print(
                QStringLiteral("      sqlcipher shell, the same select to /dev/null, net of its start-up: %1")
                    .arg(Describe(c.shell)));
            if (theirs.best > 0.005)
                Print(QStringLiteral("      ours / shell: best %1x, median %2x (target <= 1.5x)")
                          .arg(Num(ours.best / theirs.best, 2), Num(ours.median / theirs.median, 2)));
            else
                Print(QStringLiteral("      ours / shell: no ratio, the shell's time is within its start-up "
                                     "noise (under 5 ms)"));
        }
    }

    // [3] The command line, a whole program run.
    std::vector<double> runs;
    QString runError;
    for (int round = 0; round < kRounds && runError.isEmpty(); ++round) {
        const double seconds = RunStats(folder, &runError);
        if (seconds >= 0)
            runs.push_back(seconds);
    }
    if (!runError.isEmpty())
        Print(QStringLiteral("[3] receiptdesk --stats --group-by Grade: failed (%1)").arg(runError));
    else
        Print(QStringLiteral("[3] receiptdesk --stats --group-by Grade, whole run: %1 (target <= 1 s)")
                  .arg(Describe(runs)));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_stats", QStringLiteral("Statistics benchmark: %1 receipts"), Run);
}
