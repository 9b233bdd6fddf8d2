// bench_list: the receipt history list on a busy office's receipts.
//
//   bench_list [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 100000), then times opening the list (creation to its first
// paint) and switching the quick date choice, with the peak memory, against the sqlcipher shell's own
// select of the same columns on the same file. It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "bench/BenchWindows.h"
#include "db/DatabaseSession.h"
#include "helpers/AppEnvironment.h"
#include "helpers/UiPrompt.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptList.h"
#include "widgets/DataGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QStandardPaths>
#include <QTreeView>

#include <memory>

using namespace Bench;

namespace {

// In each round Run creates a new TfrmList, waits for its first paint, switches the date choice
// twice and destroys the window, then has the sqlcipher shell run the list's own query on the same
// file. The results are printed after the last round. The shell is optional: if it is missing or
// fails, only the comparison is dropped and the list's figures still appear.
constexpr int kRounds = 3;

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;

    // [2] Creation to first paint, then switching the quick choice, in rounds.
    const double peakBefore = PeakRssMb();
    std::vector<double> open, thisYear, all, shell;
    int shown = 0;
    const QString shellProgram = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    const ReceiptList::Query query = ReceiptList::ListQuery(false, {}, {}, QString());
    // The SQL comes from ListQuery, so it need not be kept in step by hand. QString(...) makes a
    // copy because replace works in place and query is const.
    const QByteArray script =
        ShellScript(DatabaseSession::CurrentOptions(), QString(query.sql).replace('\n', ' '));
    // Counting sqlite_master is cheap but still has to read the database, so this run measures
    // starting the shell and unlocking the file.
    const QByteArray startScript =
        ShellScript(DatabaseSession::CurrentOptions(), QStringLiteral("select count(*) from sqlite_master"));
    QString shellError;
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<TfrmList> list;
        QWidget* viewport = nullptr;
        QElapsedTimer timer;
        timer.start();
        list = std::make_unique<TfrmList>();
        list->resize(1400, 800);
        viewport = list->tvList->TreeView()->viewport();
        const double made = Seconds(timer);
        // The timer stops before show(), and UntilPainted adds the time from there to the paint:
        // 0.30 s made plus 0.25 s painting counts as 0.55 s.
        open.push_back(made + UntilPainted(viewport, [&] { list->show(); }));
        shown = list->tvList->RecordCount();
        thisYear.push_back(UntilPainted(viewport, [&] { list->cbbQuick->setCurrentIndex(6); }));
        // QComboBox signals a change only when the index differs. The line above left it at 6, so
        // this is sure to be a real switch.
        all.push_back(UntilPainted(viewport, [&] { list->cbbQuick->setCurrentIndex(0); }));
        list.reset();
        if (shellProgram.isEmpty() || !shellError.isEmpty())
            continue;
        const ShellRun run = RunShell(shellProgram, DatabaseSession::DatabasePath(), script);
        const ShellRun start = RunShell(shellProgram, DatabaseSession::DatabasePath(), startScript);
        if (!run.ok || !start.ok) {
            // A non-empty shellError ends the shell runs for the remaining rounds and later
            // discards the whole comparison, even if earlier rounds succeeded.
            shellError = run.ok ? start.error : run.error;
            continue;
        }
        // A select run of 0.90 s with a start-up run of 0.15 s is stored as 0.75 s.
        shell.push_back(run.seconds - start.seconds);
    }
    const double peakAfter = PeakRssMb();

    Print(QStringLiteral("[2] The receipt list over %1 receipts (%2 columns)")
              .arg(shown)
              .arg(ReceiptList::Fields().size()));
    Print(QStringLiteral("    creation to first paint:   %1").arg(Describe(open)));
    Print(QStringLiteral("    quick choice \"今年\":         %1").arg(Describe(thisYear)));
    Print(QStringLiteral("    quick choice \"全部单据\":     %1").arg(Describe(all)));
    Print(QStringLiteral("    peak RSS %1 MB before, %2 MB after (target <= 400 MB)")
              .arg(Num(peakBefore, 1), Num(peakAfter, 1)));
    if (shellProgram.isEmpty()) {
        Print(QStringLiteral("[3] sqlcipher shell: not found on PATH, skipped"));
    } else if (!shellError.isEmpty()) {
        Print(QStringLiteral("[3] sqlcipher shell: failed (%1), skipped").arg(shellError));
    } else {
        // Reached only when every round stored a shell time, so both series hold kRounds values.
        const Summary ours = Summarize(open);
        const Summary theirs = Summarize(shell);
        Print(QStringLiteral("[3] sqlcipher shell, the same select to /dev/null, net of its start-up: %1")
                  .arg(Describe(shell)));
        Print(QStringLiteral("    list opening / shell: best %1x, median %2x (target <= 1.5x)")
                  .arg(Num(ours.best / theirs.best, 2), Num(ours.median / theirs.median, 2)));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_list", QStringLiteral("List benchmark: %1 receipts"), Run);
}
