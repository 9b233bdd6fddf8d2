// Faults while the database is backed up or restored: the program killed in the middle, a disk that
// refuses the write. No file ever appears under the backup's name unless it is a whole, checked backup; the
// database is always either the old one or the restored one, whole; what a killed run left goes at the next
// run.

#include "db/DatabaseBackup.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "support/FaultRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kProgram = QStringLiteral(RECEIPTDESK_PATH);

// Receipts with long addresses, so that a backup takes long enough to be killed in the middle.
bool AddReceipts(int from, int to) {
    return ExecSQL(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO tb_ReceiptMain (ReceiptNO, StudentName, Address) "
                       "SELECT printf('K%06d', i), '学生' || i, printf('%.400c', 'x') FROM n"),
        {from, to});
}

// The receipts of a database file opened with the current key settings; -1 when it does not open or fails
// the integrity check.
int SoundReceipts(const QString& path) {
    SqlConnection::Options options = DatabaseSession::CurrentOptions();
    options.path = path;
    SqlConnection db;
    SqlError error;
    if (!db.Open(options, &error) || db.QueryValue(QStringLiteral("PRAGMA integrity_check"), &error) != "ok")
        return -1;
    return db.QueryValue(QStringLiteral("SELECT count(*) FROM tb_ReceiptMain"), &error).toInt();
}

// Starts the program, kills it (SIGKILL) after delayMs and waits for it to end. False when it had ended by
// itself before.
bool RunAndKill(const QStringList& arguments, int delayMs) {
    QProcess process;
    process.start(kProgram, arguments);
    process.waitForStarted();
    QTest::qSleep(delayMs);
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(30000);
    return running && process.exitStatus() == QProcess::CrashExit;
}

qint64 Took(const QStringList& arguments, ProgramRun* run) {
    QElapsedTimer timer;
    timer.start();
    *run = RunProgram(kProgram, arguments);
    return timer.elapsed();
}

} // namespace

class tst_FaultBackup : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        QVERIFY(AddReceipts(1, 100000));
        DatabaseSession::CloseConnection();
        QVERIFY(m_out.isValid());
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
    }

    // Killed at any moment, a backup leaves nothing under its name, or (killed after the rename) a whole,
    // sound backup; the next backup into the folder removes the temporary file a killed one left.
    void killedBackupLeavesNoFileUnderItsName() {
        const QString folder = m_out.filePath(QStringLiteral("备份"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("Data-夜间.dll"));
        const QStringList arguments{QStringLiteral("--backup"), target, QStringLiteral("--data"),
                                    m_db->Path()};
        ProgramRun whole;
        const qint64 took = Took(arguments, &whole);
        QVERIFY2(whole.finished && whole.exitCode == 0, qPrintable(whole.err));
        QCOMPARE(SoundReceipts(target), 100000);
        QVERIFY(QFile::remove(target));

        int killed = 0;
        for (const double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            if (RunAndKill(arguments, int(took * at)))
                ++killed;
            if (QFileInfo::exists(target)) {
                QCOMPARE(SoundReceipts(target), 100000);
                QVERIFY(QFile::remove(target));
            }
            // At most the hidden temporary file of the run that was killed.
            for (const QString& name : FolderEntries(folder))
                QVERIFY2(name.startsWith(QStringLiteral(".receiptdesk-")) &&
                             name.endsWith(QStringLiteral(".part")),
                         qPrintable(name));
        }
        QVERIFY(killed >= 2);
        QCOMPARE(SoundReceipts(m_db->DatabasePath()), 100000);

        const ProgramRun next = RunProgram(kProgram, arguments);
        QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.err));
        QCOMPARE(FolderEntries(folder), QStringList{QFileInfo(target).fileName()});
    }

    // Killed at any moment, a restore leaves the database whole: the old one or the restored one. The next
    // restore clears what a killed one left beside the database.
    void killedRestoreLeavesAWholeDatabase() {
        const QString backup = m_out.filePath(QStringLiteral("旧.dll"));
        QVERIFY(DatabaseBackup::Make(backup).ok);
        const QString database = m_db->DatabasePath();
        const QStringList arguments{QStringLiteral("--restore"), backup, QStringLiteral("--data"),
                                    m_db->Path()};
        // Each run starts from the newer database: 100 receipts more than the backup.
        const auto newer = [&] {
            const bool added = SoundReceipts(database) == 100100 || AddReceipts(100001, 100100);
            DatabaseSession::CloseConnection();
            return added;
        };
        QVERIFY(newer());
        ProgramRun whole;
        const qint64 took = Took(arguments, &whole);
        QVERIFY2(whole.finished && whole.exitCode == 0, qPrintable(whole.err));
        QCOMPARE(SoundReceipts(database), 100000);

        int killed = 0;
        for (const double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            QVERIFY(newer());
            if (RunAndKill(arguments, int(took * at)))
                ++killed;
            const int receipts = SoundReceipts(database);
            QVERIFY2(receipts == 100000 || receipts == 100100, qPrintable(QString::number(receipts)));
        }
        QVERIFY(killed >= 2);
        const ProgramRun next = RunProgram(kProgram, arguments);
        QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.err));
        QCOMPARE(FolderEntries(m_db->DataPath(QStringLiteral("Data"))),
                 (QStringList{"Backup", "Data.dll", "Grid", "Template"}));
    }

    // A disk that refuses the write (a file size limit): the backup fails with the reason, and nothing is
    // left behind.
    void refusedWriteLeavesNothing() {
        const QString folder = m_out.filePath(QStringLiteral("满"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("b.dll"));
        const ProgramRun run = RunProgramWithFileLimit(
            kProgram, {QStringLiteral("--backup"), target, QStringLiteral("--data"), m_db->Path()},
            1024 * 1024);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("备份失败")) &&
                     run.err.contains(QStringLiteral("文件超过了允许的大小")),
                 qPrintable(run.err));
        QCOMPARE(FolderEntries(folder), QStringList());
        QCOMPARE(SoundReceipts(m_db->DatabasePath()), 100000);
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QTemporaryDir m_out;
};

QTEST_GUILESS_MAIN(tst_FaultBackup)
#include "tst_faultbackup.moc"
