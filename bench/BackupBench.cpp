// bench_backup: how long a checked backup of a full database takes, against a plain copy of the same file.
//
//   bench_backup [--rows N] [--folder DIR]
//
// Builds a fresh encrypted database holding N realistic receipts (default 100000) in DIR (default: a
// temporary folder, removed afterwards), then, in alternating rounds,
//   [2] copies the file byte for byte into a new file and puts it on the disk (fsync): the physical floor,
//   [3] makes a backup as the program does (DatabaseBackup::Make: the online backup into an encrypted
//       temporary file, fsync, the check with its own connection: key, integrity check, row counts; the
//       rename), with the time of the copy and of the check apart,
// and prints the ratio backup / plain copy (target <= 3), and [4] the time to list the backups (each opened
// with the key) and [5] a restore from one. It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseRestore.h"
#include "db/DatabaseSession.h"
#include "helpers/AppEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <unistd.h>

using namespace Bench;

namespace {

constexpr int kRounds = 3;

// A byte-for-byte copy of from into to, on the disk when it returns.
bool PlainCopy(const QString& from, const QString& to) {
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!source.atEnd()) {
        const QByteArray block = source.read(4 * 1024 * 1024);
        if (target.write(block) != block.size())
            return false;
    }
    return target.flush() && ::fsync(target.handle()) == 0;
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    // [1] in a child process; the parent has no threads yet, so forking is safe.
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;

    QCoreApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;
    const QString database = DatabaseSession::DatabasePath();
    const QString out = QDir(folder).filePath(QStringLiteral("bench-out"));
    QDir().mkpath(out);

    std::vector<double> plain, backup, copyPart, checkPart;
    for (int round = 0; round < kRounds; ++round) {
        const QString copy = QDir(out).filePath(QStringLiteral("plain-%1.dll").arg(round));
        QElapsedTimer timer;
        timer.start();
        if (!PlainCopy(database, copy)) {
            Fail(QStringLiteral("the plain copy failed"));
            return 1;
        }
        plain.push_back(Seconds(timer));
        QFile::remove(copy);

        double checkStarted = 0;
        timer.restart();
        const DatabaseBackup::Result made = DatabaseBackup::Make(
            QDir(out).filePath(QStringLiteral("Data-backup-%1.dll").arg(round)),
            [&](const QString& what, int) {
                if (checkStarted == 0 && what.contains(QStringLiteral("检查")))
                    checkStarted = Seconds(timer);
                return true;
            });
        const double took = Seconds(timer);
        if (!made.ok) {
            Fail(made.error);
            return 1;
        }
        backup.push_back(took);
        copyPart.push_back(checkStarted);
        checkPart.push_back(took - checkStarted);
    }
    Print(QStringLiteral("    file: %1 MB").arg(Num(Mb(QFileInfo(database).size()), 1)));
    Print(QStringLiteral("[2] plain copy with fsync: %1").arg(Describe(plain)));
    Print(QStringLiteral("[3] checked backup:        %1").arg(Describe(backup)));
    Print(QStringLiteral("    of which the copy:     %1").arg(Describe(copyPart)));
    Print(QStringLiteral("    and the check:         %1").arg(Describe(checkPart)));
    QStringList ratios;
    for (int i = 0; i < kRounds; ++i)
        ratios << Num(backup[size_t(i)] / plain[size_t(i)], 2);
    Print(QStringLiteral("    backup / plain copy: %1x (medians; per round %2; target <= 3)")
              .arg(Num(Summarize(backup).median / Summarize(plain).median, 2), ratios.join(QLatin1Char(' '))));

    QElapsedTimer timer;
    timer.start();
    const QList<DatabaseBackup::Entry> entries = DatabaseBackup::List(out, true);
    Print(QStringLiteral("[4] listing %1 backups, each opened with the key: %2 s")
              .arg(entries.size())
              .arg(Num(Seconds(timer), 3)));

    timer.restart();
    const DatabaseBackup::Result restored = DatabaseRestore::Restore(entries.first().path);
    if (!restored.ok) {
        Fail(restored.error);
        return 1;
    }
    Print(QStringLiteral("[5] restore (copy and check of the backup, checked backup of the database it "
                         "replaces, rename): %1 s")
              .arg(Num(Seconds(timer), 2)));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_backup", QStringLiteral("Backup benchmark: %1 receipts"), Run, 100000, true);
}
