// Faults around the database file: files that cannot be read or written, locks held by another program,
// a journal left by a killed writer, a key change killed part-way, several copies of the program numbering
// receipts at once, hostile password hashes and the developer console.
#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptStore.h"
#include "support/FaultRun.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("Zq4rT8mW2nLx6");

// Flips one byte in the middle of page number `page` (counted from 1) of a 4 KB-page file.
bool FlipByte(const QString& path, qint64 page) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 at = (page - 1) * 4096 + 2000;
    if (!file.seek(at))
        return false;
    QByteArray byte = file.read(1);
    byte[0] = char(byte[0] ^ 0x5a);
    return file.seek(at) && file.write(byte) == 1;
}

qint64 Pages(const QString& path) {
    return QFileInfo(path).size() / 4096;
}

// Receipts with long addresses, so that they fill many pages of their own at the end of the file.
bool AddReceipts(int count) {
    return ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?)"
                   " insert into tb_ReceiptMain (ReceiptNO, StudentName, Address)"
                   " select printf('F%06d', i), '学生' || i, printf('%.300c', 'x') from n",
                   {count});
}

qint64 ReceiptCount() {
    ResultSet rs;
    return GetQuery(rs, "select count(*) from tb_ReceiptMain") ? rs.Integer(0, 0) : -1;
}

// A file written with the given bytes.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The built program, run without any display.
ProgramRun RunReceiptDesk(const QStringList& arguments) {
    return RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments, QStringLiteral("no-such-platform"));
}

// A child process that waits for a byte on a pipe before it runs, so that several start at once.
struct Child {
    pid_t pid = -1;
    int go = -1;
};

Child StartChild(const std::function<int()>& fn) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        char c = 0;
        (void)!read(fds[0], &c, 1);
        _exit(fn());
    }
    close(fds[0]);
    return {pid, fds[1]};
}

// Lets every child go at once and collects their exit codes (-1 for a child that did not end normally).
QList<int> RunTogether(const QList<Child>& children) {
    for (const Child& child : children) {
        (void)!write(child.go, "g", 1);
        close(child.go);
    }
    QList<int> codes;
    for (const Child& child : children) {
        int status = 0;
        waitpid(child.pid, &status, 0);
        codes.append(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

QString SettingsText(SqlConnection* connection) {
    return connection ? connection->ChangedSettings().join(QLatin1Char(','))
                      : QStringLiteral("<no connection>");
}

} // namespace

class TestFaultDatabase : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
        DatabaseSession::SetKey(kKey);
        DatabaseSession::SetCipherKeyFlag(false);
        DatabaseSession::SetBusyTimeout(5000);
    }

    // A file that cannot be used is reported, in the program and on the command line, never taken for an
    // empty database, and stays as it was.
    void unusableFilesAreReportedAndLeftAlone_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong key") << "wrong key"
                                   << "密钥不对";
        QTest::newRow("no key on an encrypted file") << "no key"
                                                     << "密钥不对";
        QTest::newRow("empty key in the settings") << "empty key"
                                                   << "数据库密钥为空";
        QTest::newRow("missing file") << "missing"
                                      << "找不到数据库文件";
        QTest::newRow("a folder in its place") << "folder"
                                               << "不是一个文件";
        QTest::newRow("zero-length file") << "empty"
                                          << "文件长度为 0";
        QTest::newRow("truncated to half") << "truncated"
                                           << "损坏";
        QTest::newRow("first page damaged") << "flip first"
                                            << "密钥不对，或文件已损坏";
        QTest::newRow("a middle page of receipts damaged") << "flip middle"
                                                           << "损坏";
        QTest::newRow("last page damaged") << "flip last"
                                           << "损坏";
        QTest::newRow("a plain SQLite file") << "plain"
                                             << "密钥不对，或文件已损坏";
        QTest::newRow("a text file") << "text"
                                     << "密钥不对，或文件已损坏";
    }
    void unusableFilesAreReportedAndLeftAlone() {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        const QString path = m_db->DatabasePath();
        const qint64 firstReceiptPage = Pages(path) + 1;
        QVERIFY(AddReceipts(400));
        DatabaseSession::CloseConnection();
        const qint64 pages = Pages(path);

        if (fault == "wrong key")
            QVERIFY(WriteSetting(Setting::DBKey, QStringLiteral("not the key")));
        else if (fault == "no key")
            QVERIFY(WriteSetting(Setting::DBPwdEmpty, true));
        else if (fault == "empty key")
            QVERIFY(WriteSetting(Setting::DBKey, QString()));
        else if (fault == "missing")
            QVERIFY(QFile::remove(path));
        else if (fault == "folder")
            QVERIFY(QFile::remove(path) && QDir().mkdir(path));
        else if (fault == "empty")
            QVERIFY(QFile::resize(path, 0));
        else if (fault == "truncated")
            QVERIFY(QFile::resize(path, pages / 2 * 4096));
        else if (fault == "flip first")
            QVERIFY(FlipByte(path, 1));
        else if (fault == "flip middle")
            QVERIFY(FlipByte(path, (firstReceiptPage + pages) / 2));
        else if (fault == "flip last")
            QVERIFY(FlipByte(path, pages));
        else if (fault == "plain") {
            QVERIFY(QFile::remove(path));
            SqlConnection plain;
            SqlError error;
            qint64 changes = 0;
            QVERIFY(plain.Open({path, false, {}, true}, &error));
            QVERIFY(plain.Execute("create table tb_ReceiptMain (ReceiptNO text)", {}, &changes, &error));
        } else if (fault == "text")
            QVERIFY(WriteFile(path, QByteArray("这不是数据库\n").repeated(500)));
        DatabaseSession::LoadSettings();
        const QByteArray before = FileDigest(path);

        // In the program: one clear message, never the key.
        ResultSet rs;
        QVERIFY(!GetQuery(rs, "select * from tb_ReceiptMain"));
        QVERIFY(!rs.IsOpen());
        const QString message = m_prompt->OnlyMessage();
        QVERIFY2(message.startsWith(QStringLiteral("【方法】GetQuery\n\n【详情】\n")), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(!message.contains(kKey));
        QVERIFY(!message.contains("not an error"));
        DatabaseSession::CloseConnection();
        QCOMPARE(FileDigest(path), before);

        // On the command line: the export ends with the reason and writes nothing.
        const QString out = m_db->DataPath("out.xlsx");
        const ProgramRun run = RunReceiptDesk({"--export-receipts", out, "--data", m_db->Path()});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        QVERIFY(!run.err.contains(kKey));
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(FileDigest(path), before);
        QCOMPARE(QFileInfo(path).isFile(), fault != "missing" && fault != "folder");
    }

    // As a clerk without the right to write: reading still works, a change is refused with the reason, and
    // nothing changes.
    void readOnlyFileOrFolder_data() {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("read-only database file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void readOnlyFileOrFolder() {
        QFETCH(bool, folderReadOnly);
        const QString path = m_db->DatabasePath();
        const QString folder = m_db->DataPath("Data");
        QVERIFY(AddReceipts(20));
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(path);
        // The clerk may read the file, and write it only where the case allows.
        QVERIFY(chmod(qPrintable(path), folderReadOnly ? 0666 : 0444) == 0);
        QVERIFY(chmod(qPrintable(folder), folderReadOnly ? 0555 : 0777) == 0);
        QVERIFY(chmod(qPrintable(m_db->DataPath("Data/Config.ini")), 0644) == 0 ||
                !QFileInfo::exists(m_db->DataPath("Data/Config.ini")));

        const std::optional<QString> answer = RunAsClerk([this] {
            const qint64 count = ReceiptCount();
            const bool inserted = ExecSQL("insert into tb_Term (Name) values ('只读')");
            return QStringLiteral("%1|%2|%3")
                .arg(count)
                .arg(inserted)
                .arg(m_prompt->Messages().isEmpty() ? QString() : m_prompt->Messages().first().text);
        });
        DatabaseSession::CloseConnection();
        QVERIFY(chmod(qPrintable(folder), 0755) == 0);
        QVERIFY(answer.has_value());
        const QStringList parts = answer->split(QLatin1Char('|'));
        QCOMPARE(parts.value(0), QStringLiteral("20"));
        QCOMPARE(parts.value(1), QStringLiteral("0")); // nothing inserted
        QVERIFY2(parts.value(2).contains(folderReadOnly ? QStringLiteral("文件夹是否允许写入")
                                                        : QStringLiteral("数据库文件不可写入")),
                 qPrintable(parts.value(2)));
        QCOMPARE(FileDigest(path), before);
        QVERIFY(!QFileInfo::exists(path + "-journal"));

        // The command line reads a file it may not write.
        if (!folderReadOnly) {
            const QString out = QDir::temp().filePath(QStringLiteral("faultdb-%1.xlsx").arg(getpid()));
            const ProgramRun run = RunReceiptDesk({"--export-receipts", out, "--data", m_db->Path()});
            QFile::remove(out);
            QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(FileDigest(path), before);
        }
    }

    // Another program holds the database: what the lock allows goes on, the rest is refused with a clear
    // message once the wait is over, and nothing of the other program's unfinished work shows.
    void aLockHeldByAnotherProgram_data() {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("readable");
        QTest::newRow("a write transaction") << "BEGIN IMMEDIATE" << true;
        QTest::newRow("an exclusive transaction") << "BEGIN EXCLUSIVE" << false;
        // After its first write a connection in exclusive locking mode keeps the file to itself.
        QTest::newRow("the file held for itself")
            << "PRAGMA locking_mode = EXCLUSIVE; insert into tb_Grade (Name) values ('独占'); BEGIN" << false;
    }
    void aLockHeldByAnotherProgram() {
        QFETCH(QString, hold);
        QFETCH(bool, readable);
        DatabaseSession::SetBusyTimeout(300);
        int toChild[2], fromChild[2];
        QVERIFY(pipe(toChild) == 0 && pipe(fromChild) == 0);
        const SqlConnection::Options options = DatabaseSession::CurrentOptions();
        DatabaseSession::CloseConnection();
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // Only the other ends stay open, so that the wait for "go" ends when the test ends, whatever
            // check stopped it.
            close(toChild[1]);
            close(fromChild[0]);
            SqlConnection db;
            SqlError error;
            qint64 changes = 0;
            char c =
                db.Open(options, &error) &&
                        db.Execute(hold + "; insert into tb_Term (Name) values ('锁')", {}, &changes, &error)
                    ? 'y'
                    : 'n';
            (void)!write(fromChild[1], &c, 1);
            (void)!read(toChild[0], &c, 1);
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        // A failed check returns early: the child is stopped then rather than left holding the lock.
        bool reaped = false;
        const auto stopChild = qScopeGuard([&] {
            close(toChild[1]);
            close(fromChild[0]);
            if (!reaped) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        });
        char ready = 0;
        QCOMPARE(read(fromChild[0], &ready, 1), 1);
        QCOMPARE(ready, 'y');

        QCOMPARE(Exists("tb_Term", "Name", QStringLiteral("锁")), false);
        QCOMPARE(m_prompt->Messages().isEmpty(), readable);
        m_prompt->Clear();
        QVERIFY(!ExecSQL("insert into tb_Term (Name) values ('我')"));
        const QString message = m_prompt->OnlyMessage();
        QVERIFY2(message.contains(QStringLiteral("另一个程序")) && message.contains("database is locked"),
                 qPrintable(message));
        DatabaseSession::CloseConnection();

        // The command line waits as long as the program does, then says why.
        const QString out = m_db->DataPath("out.xlsx");
        const ProgramRun run = RunReceiptDesk({"--export-receipts", out, "--data", m_db->Path()});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, readable ? 0 : 1);
        if (!readable)
            QVERIFY2(run.err.contains(QStringLiteral("另一个程序")), qPrintable(run.err));

        const char go = 'g';
        QCOMPARE(write(toChild[1], &go, 1), 1);
        int status = 0;
        reaped = waitpid(pid, &status, 0) == pid;
        QVERIFY(WIFEXITED(status));
        // The other program never committed: its row is gone, and ours goes in now.
        m_prompt->Clear();
        QVERIFY(ExecSQL("insert into tb_Term (Name) values ('我')"));
        QVERIFY(!Exists("tb_Term", "Name", QStringLiteral("锁")));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // A writer killed in the middle of a transaction leaves its journal: the next connection rolls the file
    // back to the last commit.
    void aHotJournalIsRolledBack() {
        const QString path = m_db->DatabasePath();
        QVERIFY(AddReceipts(50));
        const SqlConnection::Options options = DatabaseSession::CurrentOptions();
        DatabaseSession::CloseConnection();
        const QByteArray committed = FileDigest(path);

        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            SqlConnection db;
            SqlError error;
            qint64 changes = 0;
            // A small cache, so that the changes reach the file itself before the end.
            const bool ok = db.Open(options, &error) &&
                            db.Execute("PRAGMA cache_size = 8; BEGIN; delete from tb_ReceiptMain;"
                                       "update tb_Term set Name = Name || '改';",
                                       {}, &changes, &error) &&
                            db.Execute("with recursive n(i) as (select 1 union all select i + 1 from n where"
                                       " i < 2000) insert into tb_ReceiptMain (ReceiptNO, Address)"
                                       " select 'H' || i, printf('%.500c', 'y') from n",
                                       {}, &changes, &error);
            if (ok)
                kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(QFileInfo::exists(path + "-journal"));
        QVERIFY(FileDigest(path) != committed); // the file itself holds part of the unfinished work

        QCOMPARE(ReceiptCount(), 50);
        QVERIFY(!Exists("tb_ReceiptMain", "ReceiptNO", QStringLiteral("H1")));
        ResultSet rs;
        QVERIFY(GetQuery(rs, "PRAGMA integrity_check"));
        QCOMPARE(rs.Text(0, 0), QStringLiteral("ok"));
        QVERIFY(!QFileInfo::exists(path + "-journal"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // "解密数据库" killed at any moment: at the next start the database is whole, matches the key settings,
    // and no copy of its data is left beside it.
    void aKeyChangeKilledAnywhere_data() {
        QTest::addColumn<int>("percent"); // of the time a whole run takes
        for (int percent : {2, 15, 30, 50, 70, 80, 84, 87, 89, 91, 93, 95, 97, 101, 150})
            QTest::addRow("at %d%%", percent) << percent;
    }
    void aKeyChangeKilledAnywhere() {
        QFETCH(int, percent);
        const QString path = m_db->DatabasePath();
        QVERIFY(AddReceipts(3000));
        DatabaseSession::CloseConnection();
        const auto decryptInChild = [] {
            const pid_t pid = fork();
            if (pid == 0)
                _exit(DecryptDatabaseFile().isEmpty() ? 0 : 1);
            return pid;
        };
        // How long a whole run takes here, measured once on a copy.
        static qint64 wholeRunMs = -1;
        if (wholeRunMs < 0) {
            QVERIFY(QFile::copy(path, path + ".copy"));
            QElapsedTimer timer;
            timer.start();
            int status = 0;
            QVERIFY(waitpid(decryptInChild(), &status, 0) > 0 && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0);
            wholeRunMs = timer.elapsed();
            QVERIFY(QFile::remove(path) && QFile::rename(path + ".copy", path));
            QVERIFY(DeleteSetting(Setting::DBPwdEmpty));
        }

        const pid_t pid = decryptInChild();
        QVERIFY(pid > 0);
        QThread::usleep(static_cast<unsigned long>(wholeRunMs * 10 * percent));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        // The next start: the settings as the run left them, then what it left beside the file.
        DatabaseSession::LoadSettings();
        DatabaseCipher::RecoverInterruptedRekey(DatabaseSession::CurrentOptions());
        QCOMPARE(QDir(m_db->DataPath("Data")).entryList({"Data.dll*"}, QDir::Files), QStringList{"Data.dll"});
        QCOMPARE(DatabaseCipher::IsPlainSqliteFile(path), DatabaseSession::CipherKeyFlag());
        QCOMPARE(ReceiptCount(), 3000);
        ResultSet rs;
        QVERIFY(GetQuery(rs, "PRAGMA integrity_check"));
        QCOMPARE(rs.Text(0, 0), QStringLiteral("ok"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Copies of the program numbering and saving receipts at the same moment: every receipt is stored, each
    // under a number of its own.
    void copiesNumberingAtOnce_data() {
        QTest::addColumn<int>("copies");
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }
    void copiesNumberingAtOnce() {
        QFETCH(int, copies);
        constexpr int kEach = 40;
        DatabaseSession::CloseConnection();
        QList<Child> children;
        for (int c = 0; c < copies; ++c) {
            children.append(StartChild([c] {
                ScriptedPrompt prompt;
                // What is checked is that no number is shared and nothing is lost, not how long a copy may
                // wait for the others: SQLite's waiting is not first come first served, and on a slow or
                // sanitizer build one copy may wait longer than the program's five seconds.
                DatabaseSession::SetBusyTimeout(60000);
                for (int i = 0; i < kEach; ++i) {
                    CurrentReceipt() = {};
                    CurrentReceipt().ReceiptNo = NextReceiptNo();
                    CurrentStudent() = {};
                    CurrentStudent().StudentName = QStringLiteral("副本%1-%2").arg(c).arg(i);
                    if (AddReceiptMain() == 0) {
                        for (const auto& message : prompt.Messages()) // says why, in the test's output
                            qWarning("copy %d: %s", c,
                                     qUtf8Printable(QString(message.text).replace(u'\n', u' ')));
                        return 1;
                    }
                }
                return prompt.Messages().isEmpty() ? 0 : 2;
            }));
        }
        QCOMPARE(RunTogether(children), QList<int>(copies, 0));

        ResultSet rs;
        QVERIFY(GetQuery(rs, "select count(*), count(distinct ReceiptNO), count(distinct StudentName)"
                             " from tb_ReceiptMain"));
        QCOMPARE(rs.Integer(0, 0), copies * kEach);
        QCOMPARE(rs.Integer(0, 1), copies * kEach);
        QCOMPARE(rs.Integer(0, 2), copies * kEach);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Two setups of one folder at once: one makes the database, the others refuse and touch nothing.
    void setupsOfOneFolderAtOnce() {
        QTemporaryDir folder;
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int c = 0; c < 3; ++c) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(QStringLiteral(RECEIPTDESK_PATH), {"--init-data", folder.path()});
        }
        QList<int> codes;
        QStringList errors;
        for (const auto& run : runs) {
            QVERIFY(run->waitForFinished(60000) && run->exitStatus() == QProcess::NormalExit);
            codes.append(run->exitCode());
            errors.append(QString::fromUtf8(run->readAllStandardError()));
        }
        QCOMPARE(codes.count(0), 1);
        QCOMPARE(codes.count(1), 2);
        for (const QString& error : errors) {
            QVERIFY2(error.isEmpty() || error.contains(QStringLiteral("未做任何改动")), qPrintable(error));
        }

        AppEnvironment::SetProgramFolder(folder.path() + QLatin1Char('/'));
        DatabaseSession::CloseConnection();
        DatabaseSession::LoadSettings();
        QVERIFY(Exists("tb_User", "RealName", QStringLiteral("超级管理员")));
        QCOMPARE(QDir(folder.filePath("Data")).entryList(QDir::Files), QStringList{"Data.dll"});
        DatabaseSession::CloseConnection();
        AppEnvironment::SetProgramFolder(m_db->Path());
    }

    // A counter that cannot be stored issues no number; nothing is saved without one.
    void noNumberWithoutAStoredCounter() {
        ExecSQL("create trigger keep_counter before update on tb_ReceiptNO"
                " begin select raise(abort, 'counter held'); end");
        QVERIFY(m_prompt->Messages().isEmpty());
        QCOMPARE(NextReceiptNo(), QString());
        QVERIFY(m_prompt->OnlyMessage().contains("counter held"));
        m_prompt->Clear();
        CurrentReceipt() = {};
        CurrentReceipt().ReceiptNo = NextReceiptNo();
        m_prompt->Clear();
        QCOMPARE(AddReceiptMain(), 0);
        QVERIFY(m_prompt->OnlyMessage().contains(QStringLiteral("没有收据号")));
        QCOMPARE(ReceiptCount(), 0);
    }

    // Stored password hashes that ask for more than the program's own costs are refused at once.
    void hostilePasswordHashes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("usable");
        const QString own = PasswordHash::Hash(QStringLiteral("mima"));
        const QString tail = own.mid(own.indexOf(QLatin1String("$"), own.indexOf(QLatin1String("p="))));
        QTest::newRow("the program's own") << own << true;
        QTest::newRow("4 GB of memory") << "$argon2id$v=19$m=4194304,t=2,p=1" + tail << false;
        QTest::newRow("a thousand passes") << "$argon2id$v=19$m=65536,t=1000,p=1" + tail << false;
        QTest::newRow("many lanes") << "$argon2id$v=19$m=65536,t=2,p=64" + tail << false;
        QTest::newRow("a number past 64 bits")
            << "$argon2id$v=19$m=99999999999999999999,t=2,p=1" + tail << false;
        QTest::newRow("argon2i") << "$argon2i$v=19$m=65536,t=2,p=1" + tail << false;
        QTest::newRow("not a hash") << "mima" << false;
    }
    void hostilePasswordHashes() {
        QFETCH(QString, stored);
        QFETCH(bool, usable);
        QCOMPARE(PasswordHash::IsUsable(stored), usable);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(PasswordHash::Verify(stored, QStringLiteral("mima")), usable);
        QVERIFY(timer.elapsed() < 5000);
    }

    // What the developer console runs: questions and ordinary statements go through; whatever would change a
    // setting of the shared connection, reach past the database or touch its key is refused, however it is
    // written. Afterwards the connection has the program's settings and the file opens as before.
    void consoleStatements_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("select") << "SELECT count(*) FROM tb_User" << true;
        QTest::newRow("update") << "UPDATE tb_Term SET Name = Name" << true;
        QTest::newRow("table_info") << "PRAGMA table_info(tb_User)" << true;
        QTest::newRow("integrity_check") << "pragma INTEGRITY_CHECK" << true;
        QTest::newRow("quick_check with a limit") << "PRAGMA main.quick_check(5)" << true;
        QTest::newRow("user_version read") << "PRAGMA user_version" << true;
        QTest::newRow("journal_mode read") << "/* what is it */ PRAGMA journal_mode" << true;
        QTest::newRow("cipher_version") << "PRAGMA cipher_version" << true;
        QTest::newRow("page_count after a select") << "SELECT 1; PRAGMA page_count" << true;

        QTest::newRow("attach") << "ATTACH DATABASE '%1' AS x" << false;
        QTest::newRow("attach with a key") << "ATTACH DATABASE '%1' AS x KEY ''" << false;
        QTest::newRow("detach") << "DETACH DATABASE main" << false;
        QTest::newRow("vacuum into") << "VACUUM INTO '%1'" << false;
        QTest::newRow("key") << "PRAGMA key = 'x'" << false;
        QTest::newRow("rekey") << "PRAGMA rekey = 'x'" << false;
        QTest::newRow("rekey_kdf_iter") << "PRAGMA rekey_kdf_iter = 1000" << false;
        QTest::newRow("rekey_cipher") << "PRAGMA rekey_cipher = 'aes-128-cbc'" << false;
        QTest::newRow("cipher_profile") << "PRAGMA cipher_profile = '%1'" << false;
        QTest::newRow("cipher_page_size") << "PRAGMA cipher_page_size = 1024" << false;
        QTest::newRow("writable_schema")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'x' WHERE name = 'tb_User'"
            << false;
        QTest::newRow("journal_mode off") << "PRAGMA journal_mode = OFF" << false;
        QTest::newRow("journal_mode off, hidden")
            << "-- note\n  pRaGmA /* c */ MAIN . Journal_Mode\n=\n'off'" << false;
        QTest::newRow("synchronous off") << "PRAGMA synchronous = OFF" << false;
        QTest::newRow("synchronous as a call") << "PRAGMA main.synchronous(0)" << false;
        QTest::newRow("query_only after a select") << "SELECT 1; PRAGMA query_only = 1" << false;
        QTest::newRow("locking_mode exclusive") << "PRAGMA locking_mode = EXCLUSIVE" << false;
        QTest::newRow("foreign_keys off") << "PRAGMA foreign_keys = 0" << false;
        QTest::newRow("busy_timeout") << "PRAGMA busy_timeout = 0" << false;
        QTest::newRow("cache_size") << "PRAGMA cache_size = 1" << false;
        QTest::newRow("load extension") << "SELECT load_extension('x')" << false;
        QTest::newRow("export") << "SELECT sqlcipher_export('main')" << false;
        QTest::newRow("tokenizer") << "SELECT fts3_tokenizer('simple')" << false;
    }
    void consoleStatements() {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        const QString outside = m_db->DataPath("outside.db");
        if (sql.contains("%1"))
            sql = sql.arg(outside);
        const QString path = m_db->DatabasePath();
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(path);

        ResultSet rows;
        qint64 changes = 0;
        QCOMPARE(ExecConsoleSQL(sql, &rows, &changes), allowed);
        if (allowed) {
            QVERIFY(m_prompt->Messages().isEmpty());
        } else {
            const QString error = m_prompt->OnlyMessage();
            QVERIFY2(error.startsWith(QStringLiteral("【方法】ExecSQL")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("开发者控制台不执行这条语句")) ||
                         error.contains("syntax error"), // a form this library does not know at all
                     qPrintable(error));
        }
        QVERIFY(!QFileInfo::exists(outside));
        if (!allowed) {
            // A refused statement leaves the file as it was.
            DatabaseSession::CloseConnection();
            QCOMPARE(FileDigest(path), before);
        }

        // The shared connection goes on with the program's settings and works for reading and writing.
        SqlError error;
        QCOMPARE(SettingsText(DatabaseSession::Connection(&error)), QString());
        m_prompt->Clear();
        QVERIFY(ExecSQL("insert into tb_Term (Name) values ('控制台之后')"));
        QVERIFY(Exists("tb_Term", "Name", QStringLiteral("控制台之后")));
        QVERIFY(m_prompt->Messages().isEmpty());
        // The file opens anew with its key.
        DatabaseSession::CloseConnection();
        QVERIFY(TestConnection());
    }

    // Should the shared connection's settings have been changed anyhow, the console's run puts them back.
    void consoleRestoresTheProgramsSettings() {
        SqlError error;
        SqlConnection* connection = DatabaseSession::Connection(&error);
        QVERIFY(connection);
        qint64 changes = 0;
        QVERIFY(
            connection->Execute("PRAGMA query_only = 1; PRAGMA synchronous = OFF; PRAGMA busy_timeout = 1",
                                {}, &changes, &error));
        QCOMPARE(SettingsText(connection), QStringLiteral("synchronous,query_only,busy_timeout"));

        ResultSet rows;
        QVERIFY(ExecConsoleSQL("SELECT 1", &rows, &changes));
        QCOMPARE(SettingsText(DatabaseSession::Connection(&error)), QString());
        QVERIFY(ExecSQL("insert into tb_Term (Name) values ('可写')"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

QTEST_GUILESS_MAIN(TestFaultDatabase)
#include "tst_faultdatabase.moc"
