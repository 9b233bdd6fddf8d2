// Backups of the database: what a backup holds and how it is written, the restore and what it refuses, the
// rotation, the check, and the command-line modes through the built program.

#include "db/DatabaseBackup.h"
#include "db/DatabaseCipher.h"
#include "db/DatabaseLock.h"
#include "db/DatabaseRestore.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"
#include "support/FaultRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(RECEIPTDESK_PATH);
using DatabaseBackup::Kind;

// Receipts R-000001 … each with its pupil, in one transaction; the last `recycled` in the recycle bin.
bool AddReceipts(int from, int to, int recycled = 0) {
    return ExecSQL(
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO tb_ReceiptMain (Status, ReceiptNO, StudentName, Total, IsDeleted) "
                              "SELECT '正常', printf('R-%06d', i), '学生' || i, 100, "
                              "CASE WHEN i > ? THEN 1 ELSE 0 END FROM n"),
               {from, to, to - recycled}) &&
           ExecSQL(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO tb_Student (Grade, StudentName) SELECT '小一班', '学生' || i FROM n"),
                   {from, to});
}

QString Scalar(const QString& sql) {
    ResultSet rs;
    return GetQuery(rs, sql) ? rs.Text(0, 0) : QStringLiteral("<unreadable>");
}

int ReceiptCount() {
    return Scalar(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt();
}

// Opens a file with the current key settings on a connection of its own: its receipt count, -1 when it does
// not open.
int ReceiptsIn(const QString& path) {
    SqlConnection::Options options = DatabaseSession::CurrentOptions();
    options.path = path;
    SqlConnection db;
    SqlError error;
    if (!db.Open(options, &error))
        return -1;
    return db.QueryValue(QStringLiteral("select count(*) from tb_ReceiptMain"), &error).toInt();
}

// Another program with the database open: a child process that opens the shared connection and keeps it
// until the holder goes.
class OtherProgram {
public:
    OtherProgram() {
        DatabaseSession::CloseConnection(); // the child must not inherit this process's lock
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_stop) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(m_stop[1]);
            SqlError error;
            const char ok = DatabaseSession::Connection(&error) ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1)
                _exit(2);
            char c = 0;
            (void)read(m_stop[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(m_stop[0]);
        char ok = 0;
        m_holding = read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    ~OtherProgram() {
        close(m_stop[1]);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_stop[2] = {-1, -1};
    bool m_holding = false;
};

} // namespace

class TestDatabaseBackup : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_out = std::make_unique<QTemporaryDir>();
        m_now = QDateTime(QDate(2027, 1, 15), QTime(10, 0, 0));
        AppEnvironment::SetClock([this] { return m_now; });
        QVERIFY(AddReceipts(1, 300, 20));
    }
    void cleanup() {
        AppEnvironment::SetClock({});
        m_out.reset();
        m_prompt.reset();
        m_db.reset();
        DatabaseSession::SetCipherKeyFlag(false);
    }

    // The backup carries the database's own key: its first bytes are not the plain SQLite header, and it
    // opens with the key and with nothing else. A database without a key gives a backup without one.
    void backupHasTheDatabasesKey_data() {
        QTest::addColumn<bool>("plainDatabase");
        QTest::newRow("encrypted database") << false;
        QTest::newRow("database without a key") << true;
    }
    void backupHasTheDatabasesKey() {
        QFETCH(bool, plainDatabase);
        if (plainDatabase) {
            QCOMPARE(DecryptDatabaseFile(), QString());
            DatabaseSession::SetCipherKeyFlag(true);
        }
        const QString target = m_out->filePath(QStringLiteral("备份.dll"));
        const DatabaseBackup::Result result = DatabaseBackup::Make(target);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.path, target);
        QCOMPARE(result.summary.receipts, 300);
        QCOMPARE(result.summary.pupils, 300);
        QCOMPARE(result.summary.lastReceiptNo, QStringLiteral("R-000300"));
        QCOMPARE(DatabaseCipher::IsPlainSqliteFile(target), plainDatabase);
        QCOMPARE(ReceiptsIn(target), 300);
        // With the other key setting the file does not open.
        DatabaseSession::SetCipherKeyFlag(!plainDatabase);
        QCOMPARE(ReceiptsIn(target), -1);
        DatabaseSession::SetCipherKeyFlag(plainDatabase);
        // The other key does not open it either.
        if (!plainDatabase) {
            DatabaseSession::SetKey(QStringLiteral("another key"));
            QCOMPARE(ReceiptsIn(target), -1);
            DatabaseSession::SetKey(QStringLiteral("Zq4rT8mW2nLx6"));
        }
        // Nothing but the backup was written.
        QCOMPARE(FolderEntries(m_out->path()), QStringList{QStringLiteral("备份.dll")});
        QVERIFY(DatabaseBackup::Verify(target).ok);
    }

    // A change the program has under way when a backup is taken (its transaction not yet committed) is not
    // in the backup, and the change is not harmed: it commits afterwards and the next backup holds it.
    // Never half of it.
    void aChangeUnderWayIsInTheBackupWholeOrNotAtAll() {
        SqlError error;
        SqlConnection* session = DatabaseSession::Connection(&error);
        QVERIFY(session);
        qint64 none = 0;
        QVERIFY(session->Execute(QStringLiteral("BEGIN IMMEDIATE"), {}, &none, &error));
        QVERIFY(AddReceipts(301, 301));
        const DatabaseBackup::Result before = DatabaseBackup::Make(m_out->filePath(QStringLiteral("a.dll")));
        QVERIFY2(before.ok, qPrintable(before.error));
        QVERIFY(session->Execute(QStringLiteral("COMMIT"), {}, &none, &error));
        QCOMPARE(ReceiptCount(), 301);
        QCOMPARE(ReceiptsIn(before.path), 300);
        QCOMPARE(before.summary.pupils, 300);

        const DatabaseBackup::Result after = DatabaseBackup::Make(m_out->filePath(QStringLiteral("b.dll")));
        QVERIFY2(after.ok, qPrintable(after.error));
        QCOMPARE(ReceiptsIn(after.path), 301);
        QCOMPARE(after.summary.pupils, 301);
    }

    // Another program saving receipts (each with its pupil, in one transaction) while backups are taken:
    // every backup is sound and holds whole saves only.
    void savesOfAnotherProgramDuringBackups() {
        DatabaseSession::CloseConnection();
        int stop[2];
        QVERIFY(pipe(stop) == 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            close(stop[1]);
            fcntl(stop[0], F_SETFL, O_NONBLOCK);
            for (int i = 1000;; ++i) {
                char c = 0;
                if (read(stop[0], &c, 1) == 0)
                    _exit(0);
                SqlError error;
                SqlConnection* db = DatabaseSession::Connection(&error);
                qint64 none = 0;
                if (!db || !db->Execute(QStringLiteral("BEGIN IMMEDIATE"), {}, &none, &error))
                    continue;
                if (AddReceipts(i, i))
                    db->Execute(QStringLiteral("COMMIT"), {}, &none, &error);
                else
                    db->Execute(QStringLiteral("ROLLBACK"), {}, &none, &error);
            }
        }
        close(stop[0]);
        QList<int> counts;
        for (int round = 0; round < 8; ++round) {
            const DatabaseBackup::Result made =
                DatabaseBackup::Make(m_out->filePath(QStringLiteral("r%1.dll").arg(round)));
            QVERIFY2(made.ok, qPrintable(made.error));
            const DatabaseBackup::Result checked = DatabaseBackup::Verify(made.path);
            QVERIFY2(checked.ok, qPrintable(checked.error));
            QCOMPARE(checked.summary.receipts, checked.summary.pupils);
            counts << int(checked.summary.receipts);
            QTest::qSleep(30);
        }
        close(stop[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        QVERIFY2(counts.last() > 300, "the other program saved nothing meanwhile");
    }

    // Restored: the database holds what the backup held, the database it replaced is kept as a backup that
    // holds what it held, and the program reads the restored file at once.
    void restorePutsTheBackupInPlaceAndKeepsTheOldDatabase() {
        const DatabaseBackup::Result made = DatabaseBackup::MakeAutomatic(Kind::AtStart);
        QVERIFY2(made.ok, qPrintable(made.error));
        QVERIFY(
            made.path.startsWith(m_db->DataPath(QStringLiteral("Data/Backup/Data-20270115-100000-start"))));
        QVERIFY(AddReceipts(301, 350));
        m_now = m_now.addSecs(3600);

        const DatabaseBackup::Result restored = DatabaseRestore::Restore(made.path);
        QVERIFY2(restored.ok, qPrintable(restored.error));
        QCOMPARE(ReceiptCount(), 300);
        QCOMPARE(Scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(restored.summary.receipts, 300);
        QCOMPARE(restored.summary.recycled, 20);
        QCOMPARE(DatabaseBackup::EntryOf(restored.keptPath).kind, Kind::BeforeRestore);
        QCOMPARE(ReceiptsIn(restored.keptPath), 350);
        const QString text = DatabaseRestore::RestoredText(restored);
        QVERIFY2(text.contains(QStringLiteral("2027-01-15 10:00:00")) &&
                     text.contains(QStringLiteral("收据 300 张（其中回收站 20 张）")) &&
                     text.contains(QDir::toNativeSeparators(restored.keptPath)),
                 qPrintable(text));
        // Nothing else is left in the data folder.
        QCOMPARE(FolderEntries(m_db->DataPath(QStringLiteral("Data"))),
                 (QStringList{"Backup", "Data.dll", "Grid", "Template"}));
    }

    // A backup that cannot be used is refused, and the database stays exactly as it was; nothing is kept or
    // left behind.
    void unusableBackupIsRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("bytes changed in the middle") << "flip"
                                                     << "";
        QTest::newRow("cut short") << "truncate"
                                   << "";
        QTest::newRow("empty file") << "empty"
                                    << "";
        QTest::newRow("another key") << "key"
                                     << "无法用当前的密钥打开";
        QTest::newRow("another program's database") << "foreign"
                                                    << "不是本程序的数据库";
        QTest::newRow("a newer version of the program") << "newer"
                                                        << "较新版本";
        QTest::newRow("no such file") << "missing"
                                      << "找不到备份文件";
        QTest::newRow("the database itself") << "itself"
                                             << "数据库文件本身";
    }
    void unusableBackupIsRefused() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        QString backup = m_out->filePath(QStringLiteral("坏的.dll"));
        QVERIFY(DatabaseBackup::Make(backup).ok);
        QByteArray bytes = ReadFileBytes(backup);
        if (damage == "flip") {
            for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
                bytes[i] = char(bytes[i] ^ 0x5a);
        } else if (damage == "truncate") {
            bytes.truncate(bytes.size() / 2 + 100);
        } else if (damage == "empty") {
            bytes.clear();
        }
        QVERIFY(WriteFileBytes(backup, bytes));
        if (damage == "key" || damage == "foreign" || damage == "newer") {
            QFile::remove(backup);
            SqlConnection::Options options = DatabaseSession::CurrentOptions();
            options.path = backup;
            options.create = true;
            if (damage == "key")
                options.key = "another key";
            SqlConnection db;
            SqlError error;
            qint64 none = 0;
            QVERIFY(db.Open(options, &error));
            QVERIFY(db.Execute(damage == "foreign"
                                   ? QStringLiteral("CREATE TABLE notes (text)")
                                   : QStringLiteral("CREATE TABLE tb_ReceiptMain (Id, ReceiptNO);"
                                                    "CREATE TABLE tb_Student (id);"
                                                    "PRAGMA user_version = 999"),
                               {}, &none, &error));
        } else if (damage == "missing") {
            QFile::remove(backup);
        } else if (damage == "itself") {
            backup = m_db->DatabasePath();
        }
        DatabaseSession::CloseConnection();
        const QString data = m_db->DataPath(QStringLiteral("Data"));
        const QByteArray digest = FileDigest(m_db->DatabasePath());
        const QStringList entries = FolderEntries(data);

        const DatabaseBackup::Result result = DatabaseRestore::Restore(backup);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith(QStringLiteral("恢复失败：")) &&
                     result.error.endsWith(QStringLiteral("当前的数据库没有改动。")) &&
                     result.error.contains(says),
                 qPrintable(result.error));
        QVERIFY(!result.error.contains(QStringLiteral("Zq4rT8mW2nLx6")));
        QCOMPARE(FileDigest(m_db->DatabasePath()), digest);
        QCOMPARE(FolderEntries(data), entries);
        QCOMPARE(ReceiptCount(), 300);
    }

    void restoreIsRefusedWhileAnotherProgramHasTheDatabaseOpen() {
        const DatabaseBackup::Result made = DatabaseBackup::Make(m_out->filePath(QStringLiteral("a.dll")));
        QVERIFY(made.ok);
        QVERIFY(AddReceipts(301, 310));
        DatabaseSession::CloseConnection();
        const QByteArray digest = FileDigest(m_db->DatabasePath());
        {
            OtherProgram other;
            QVERIFY(other.Holding());
            QVERIFY(DatabaseLock::InUseElsewhere(m_db->DatabasePath()));
            const DatabaseBackup::Result result = DatabaseRestore::Restore(made.path);
            QVERIFY(!result.ok);
            QVERIFY2(result.error.contains(QStringLiteral("正被另一个程序使用")), qPrintable(result.error));
            QCOMPARE(FileDigest(m_db->DatabasePath()), digest);
            // Backups go on meanwhile: both programs only read.
            QVERIFY(DatabaseBackup::Make(m_out->filePath(QStringLiteral("b.dll"))).ok);
        }
        DatabaseSession::CloseConnection(); // the backup above opened it
        QVERIFY(!DatabaseLock::InUseElsewhere(m_db->DatabasePath()));
        QVERIFY(DatabaseRestore::Restore(made.path).ok);
        QCOMPARE(ReceiptCount(), 300);
    }

    // A restore in progress keeps every program away from the file: the shared connection says so instead
    // of opening it.
    void noProgramOpensTheDatabaseWhileItIsRestored() {
        DatabaseSession::CloseConnection();
        DatabaseLock restoring;
        QCOMPARE(restoring.Take(m_db->DatabasePath(), DatabaseLock::Mode::Exclusive),
                 DatabaseLock::Outcome::Taken);
        const std::optional<QString> inChild = RunInChild([] {
            SqlError error;
            return DatabaseSession::Connection(&error) ? QStringLiteral("opened") : error.message;
        });
        QCOMPARE(inChild.value_or(QString()), QStringLiteral("数据库正在恢复，请稍后再试"));
    }

    // The automatic backups beyond the newest N go; manual backups and the database a restore replaced
    // stay; and the newest backup that still opens is never removed, however old.
    void rotationKeepsTheNewestAndTheLastGoodOne_data() {
        QTest::addColumn<bool>("newestDamaged");
        QTest::newRow("all sound") << false;
        QTest::newRow("the newest three damaged") << true;
    }
    void rotationKeepsTheNewestAndTheLastGoodOne() {
        QFETCH(bool, newestDamaged);
        const QString folder = DatabaseBackup::Folder();
        const DatabaseBackup::Result good = DatabaseBackup::Make(m_out->filePath(QStringLiteral("good.dll")));
        QVERIFY(good.ok);
        const QByteArray sound = ReadFileBytes(good.path);
        QVERIFY(QDir().mkpath(folder));
        QStringList automatic; // oldest first
        for (int day = 1; day <= 6; ++day) {
            const QString name = QStringLiteral("Data-202701%1-080000-%2.dll")
                                     .arg(day, 2, 10, QLatin1Char('0'))
                                     .arg(day % 2 ? QStringLiteral("start") : QStringLiteral("close"));
            const bool damaged = newestDamaged && day >= 4;
            QVERIFY(WriteFileBytes(QDir(folder).filePath(name), damaged ? QByteArray(8192, 'x') : sound));
            automatic << name;
        }
        const QStringList others{QStringLiteral("Data-20261201-080000.dll"),
                                 QStringLiteral("Data-20261202-080000-before-restore.dll"),
                                 QStringLiteral("notes.txt")};
        for (const QString& name : others)
            QVERIFY(WriteFileBytes(QDir(folder).filePath(name), sound));

        const QStringList removed = DatabaseBackup::Rotate(folder, 3);
        QStringList expected = others + automatic.mid(3); // the newest three
        if (newestDamaged)
            expected << automatic.at(2); // the newest one that opens
        expected.sort();
        QCOMPARE(FolderEntries(folder), expected);
        QCOMPARE(removed.size(), newestDamaged ? 2 : 3);
        // Nothing to do the second time.
        QVERIFY(DatabaseBackup::Rotate(folder, 3).isEmpty());
    }

    // One start backup a day; the list names it after its time and kind.
    void startBackupIsDueOncePerDay() {
        QVERIFY(DatabaseBackup::StartBackupDue());
        const DatabaseBackup::Result made = DatabaseBackup::MakeAutomatic(Kind::AtStart);
        QVERIFY2(made.ok, qPrintable(made.error));
        QVERIFY(!DatabaseBackup::StartBackupDue());
        m_now = m_now.addSecs(3 * 3600);
        QVERIFY(!DatabaseBackup::StartBackupDue());
        QVERIFY(DatabaseBackup::MakeAutomatic(Kind::AtClose).ok);
        m_now = m_now.addDays(1);
        QVERIFY(DatabaseBackup::StartBackupDue());
        QVERIFY(WriteSetting(Setting::BackupOnStart, false));
        QVERIFY(!DatabaseBackup::StartBackupDue());

        const QList<DatabaseBackup::Entry> entries = DatabaseBackup::List(DatabaseBackup::Folder(), true);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].kind, Kind::AtClose);
        QCOMPARE(entries[0].time, QDateTime(QDate(2027, 1, 15), QTime(13, 0, 0)));
        QCOMPARE(entries[1].kind, Kind::AtStart);
        QVERIFY(entries[1].usable);
        QCOMPARE(entries[1].summary.receipts, 300);
    }

    // Another backup folder (a relative setting counts from the program folder) takes the automatic backups.
    void backupFolderSetting() {
        QVERIFY(WriteSetting(Setting::BackupFolder, QStringLiteral("异地备份")));
        QCOMPARE(DatabaseBackup::Folder(), m_db->DataPath(QStringLiteral("异地备份")));
        const DatabaseBackup::Result made = DatabaseBackup::MakeAutomatic(Kind::AtClose);
        QVERIFY2(made.ok, qPrintable(made.error));
        QCOMPARE(QFileInfo(made.path).absolutePath(), m_db->DataPath(QStringLiteral("异地备份")));
    }

    // A backup never goes onto the program's own files; the backup folder and places outside Data may take
    // one.
    void backupTargets_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the database") << "Data/Data.dll" << false;
        QTest::newRow("the database's journal") << "Data/Data.dll-journal" << false;
        QTest::newRow("the settings") << "Data/Config.ini" << false;
        QTest::newRow("the template folder") << "Data/Template/x.dll" << false;
        QTest::newRow("through ..") << "Data/Backup/../Data.dll" << false;
        QTest::newRow("the backup folder") << "Data/Backup/x.dll" << true;
        QTest::newRow("beside the program") << "x.dll" << true;
    }
    void backupTargets() {
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        // The backup folder is not made yet: the first backup makes it.
        QVERIFY(!QFileInfo::exists(DatabaseBackup::Folder()));
        QCOMPARE(DatabaseBackup::TargetProblem(m_db->DataPath(target)).isEmpty(), allowed);
    }

    void checkSummarisesTheDatabase() {
        QVERIFY(DatabaseBackup::MakeAutomatic(Kind::AtStart).ok);
        const DatabaseBackup::CheckResult check = DatabaseBackup::Check();
        QVERIFY(check.ok);
        QCOMPARE(DatabaseBackup::CheckLines(check),
                 (QStringList{QStringLiteral("数据库完好（完整性检查：ok）"),
                              QStringLiteral("收据：300 张（其中回收站 20 张）"),
                              QStringLiteral("学生：300 人"), QStringLiteral("最后一张收据：R-000300"),
                              QStringLiteral("最近一次备份：2027-01-15 10:00:00（启动时自动备份）：") +
                                  QDir::toNativeSeparators(m_db->DataPath(
                                      QStringLiteral("Data/Backup/Data-20270115-100000-start.dll")))}));
    }

    // A file that SQLite reads but whose pages do not fit together fails the check (a plain file: an
    // encrypted one with a changed byte does not open at all).
    void checkFindsADamagedDatabase() {
        QCOMPARE(DecryptDatabaseFile(), QString());
        DatabaseSession::SetCipherKeyFlag(true);
        DatabaseSession::CloseConnection();
        QByteArray bytes = ReadFileBytes(m_db->DatabasePath());
        const int pageSize = 4096;
        // The last page is a leaf of some table or index: zeroed, its parent points at garbage.
        bytes.replace(bytes.size() - pageSize, pageSize, QByteArray(pageSize, '\x0d'));
        QVERIFY(WriteFileBytes(m_db->DatabasePath(), bytes));
        const DatabaseBackup::CheckResult check = DatabaseBackup::Check();
        QVERIFY(!check.ok);
        const QStringList lines = DatabaseBackup::CheckLines(check);
        QVERIFY2(lines.first().startsWith(QStringLiteral("数据库已损坏")) ||
                     lines.first().startsWith(QStringLiteral("无法检查数据库")),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.last().contains(QStringLiteral("恢复数据库")));
    }

    // The command-line modes, through the built program.
    void commandLine() {
        DatabaseSession::CloseConnection();
        const QString data = m_db->Path();
        const QString target = m_out->filePath(QStringLiteral("夜间.dll"));
        ProgramRun run = RunProgram(kProgram, {"--backup", target, "--data", data});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), QStringLiteral("已备份到 %1：收据 300 张，学生 300 人").arg(target));
        QVERIFY(!DatabaseCipher::IsPlainSqliteFile(target));

        // A folder takes a file named after the time.
        run = RunProgram(kProgram, {"--backup", m_out->path(), "--data", data});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("/Data-")));

        run = RunProgram(kProgram, {"--check", "--data", data});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.startsWith(QStringLiteral("数据库完好")));
        QVERIFY(run.out.contains(QStringLiteral("收据：300 张（其中回收站 20 张）")));

        QVERIFY(AddReceipts(301, 320));
        DatabaseSession::CloseConnection();
        {
            OtherProgram other;
            QVERIFY(other.Holding());
            run = RunProgram(kProgram, {"--restore", target, "--data", data});
            QVERIFY(run.finished);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("正被另一个程序使用")), qPrintable(run.err));
            QCOMPARE(ReceiptsIn(m_db->DatabasePath()), 320);
        }
        run = RunProgram(kProgram, {"--restore", target, "--data", data});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("收据 300 张")) &&
                     run.out.contains(QStringLiteral("恢复前")),
                 qPrintable(run.out));
        QCOMPARE(ReceiptsIn(m_db->DatabasePath()), 300);
        ResultSet lines;
        QVERIFY(GetQuery(lines, QStringLiteral("select UserName from tb_AuditLog where Action = ?"),
                         {QStringLiteral("恢复数据库")}));
        QCOMPARE(lines.RecordCount(), 1);
        QCOMPARE(lines.Text(0, 0), QStringLiteral("命令行"));
        DatabaseSession::CloseConnection();

        QVERIFY(WriteFileBytes(m_out->filePath(QStringLiteral("坏.dll")), QByteArray(4096, 'x')));
        run = RunProgram(kProgram, {"--restore", m_out->filePath(QStringLiteral("坏.dll")), "--data", data});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("当前的数据库没有改动")), qPrintable(run.err));
        QCOMPARE(ReceiptsIn(m_db->DatabasePath()), 300);
    }

    void wrongCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--backup without a file") << QStringList{"--backup"};
        QTest::newRow("--restore without a file") << QStringList{"--restore"};
        QTest::newRow("--check with a file") << QStringList{"--check", "x.dll"};
        QTest::newRow("an unknown option") << QStringList{"--backup", "x.dll", "--keep", "3"};
        QTest::newRow("into the data folder") << QStringList{"--backup", "@Data/Config.ini"};
    }
    void wrongCommandLines() {
        QFETCH(QStringList, arguments);
        DatabaseSession::CloseConnection();
        for (QString& argument : arguments)
            argument.replace(QLatin1Char('@'), m_db->Path());
        const QByteArray digest = FileDigest(m_db->DatabasePath());
        const ProgramRun run = RunProgram(kProgram, arguments + QStringList{"--data", m_db->Path()});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("用法：receiptdesk --")), qPrintable(run.err));
        QCOMPARE(FileDigest(m_db->DatabasePath()), digest);
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<QTemporaryDir> m_out;
    QDateTime m_now;
};

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "tst_databasebackup.moc"
