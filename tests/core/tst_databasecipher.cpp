#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString Receipts() {
    ResultSet rs;
    if (!GetQuery(rs, "select group_concat(ReceiptNO || ':' || StudentName, ',') from "
                      "(select * from tb_ReceiptMain order by Id)"))
        return QStringLiteral("<unreadable>");
    return rs.Text(0, 0);
}

int SchemaVersionOfFile() {
    ResultSet rs;
    return GetQuery(rs, "PRAGMA user_version") ? int(rs.Integer(0, 0)) : -1;
}

QStringList LeftOvers(const TestFolder& folder) {
    return QDir(folder.DataPath("Data"))
        .entryList({QStringLiteral("*.rekey*"), QStringLiteral("*.new*")}, QDir::Files);
}

} // namespace

class TestDatabaseCipher : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        for (int i = 1; i <= 300; ++i)
            QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName) values (?, ?)",
                            {QString::number(2612140000 + i), QStringLiteral("学生%1").arg(i)}));
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
        DatabaseSession::SetCipherKeyFlag(false);
    }

    // Take the key off, put it back: the data and the schema version survive both ways.
    void decryptThenEncryptKeepsEverything() {
        const QString path = m_db->DatabasePath();
        const QString receipts = Receipts();
        const int version = SchemaVersionOfFile();

        DatabaseSession::SetCipherKeyFlag(false);
        QCOMPARE(DecryptDatabaseFile(), QString());
        QVERIFY(DatabaseCipher::IsPlainSqliteFile(path));
        DatabaseSession::SetCipherKeyFlag(true);
        QCOMPARE(Receipts(), receipts);
        QCOMPARE(SchemaVersionOfFile(), version);

        QCOMPARE(EncryptDatabaseFile(), QString());
        QVERIFY(!DatabaseCipher::IsPlainSqliteFile(path));
        QVERIFY(!TestConnection()); // the flag still says "no key"
        DatabaseSession::SetCipherKeyFlag(false);
        QCOMPARE(Receipts(), receipts);
        QCOMPARE(SchemaVersionOfFile(), version);

        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Once the new file is in place and checked, the database is the one file of its name left: no copy of
    // the original (for "加密数据库" that would be the data without the key), no unfinished copy.
    void nothingButTheDatabaseIsLeft() {
        const QStringList alone{QStringLiteral("Data.dll")};
        const auto files = [this] {
            return QDir(m_db->DataPath("Data")).entryList({"Data.dll*"}, QDir::Files);
        };
        QCOMPARE(DecryptDatabaseFile(), QString());
        QCOMPARE(files(), alone);
        DatabaseSession::SetCipherKeyFlag(true);
        QCOMPARE(EncryptDatabaseFile(), QString());
        QCOMPARE(files(), alone);
        QVERIFY(!EncryptDatabaseFile().isEmpty()); // a second time (flag still "no key"): refused
        QCOMPARE(files(), alone);
    }

    // What a killed run left is settled at the next start: the file that opens with the key settings is the
    // database, the rest goes.
    void anInterruptedRunIsSettledAtTheNextStart_data() {
        QTest::addColumn<QString>("stoppedAt");
        QTest::addColumn<bool>("settingsChanged"); // DBPwdEmpty was written before the end
        QTest::addColumn<bool>("plainAfter");
        QTest::newRow("while the copy was written") << "copy" << false << false;
        QTest::newRow("before the copy took its place") << "linked" << false << false;
        QTest::newRow("after the copy took its place") << "renamed" << false << false;
        QTest::newRow("after the settings changed") << "renamed" << true << true;
    }
    void anInterruptedRunIsSettledAtTheNextStart() {
        QFETCH(QString, stoppedAt);
        QFETCH(bool, settingsChanged);
        QFETCH(bool, plainAfter);
        const QString path = m_db->DatabasePath();
        const QByteArray kept = QFile::encodeName(path + QStringLiteral(".rekey-old"));
        const QString receipts = Receipts();
        DatabaseSession::CloseConnection();
        const QByteArray original = FileDigest(path);

        if (stoppedAt == "copy") {
            // A plain copy, as far as it got, and its journal.
            for (const QString& name : {QStringLiteral(".rekey"), QStringLiteral(".rekey-journal")}) {
                QFile copy(path + name);
                QVERIFY(copy.open(QIODevice::WriteOnly));
                QVERIFY(copy.write(QByteArray("SQLite format 3\0", 16) + QByteArray(8000, 'x')) > 0);
            }
        } else if (stoppedAt == "linked") {
            QVERIFY(::link(QFile::encodeName(path).constData(), kept.constData()) == 0);
        } else {
            // A whole run, with the original kept aside as the run keeps it until its last step.
            const QByteArray aside = QFile::encodeName(m_db->DataPath("aside"));
            QVERIFY(::link(QFile::encodeName(path).constData(), aside.constData()) == 0);
            QCOMPARE(DecryptDatabaseFile(), QString());
            QVERIFY(::rename(aside.constData(), kept.constData()) == 0);
        }

        DatabaseSession::SetCipherKeyFlag(settingsChanged);
        const QString note = DatabaseCipher::RecoverInterruptedRekey(DatabaseSession::CurrentOptions());
        QCOMPARE(note.isEmpty(), stoppedAt != "renamed" || settingsChanged);
        QCOMPARE(QDir(m_db->DataPath("Data")).entryList({"Data.dll*"}, QDir::Files), QStringList{"Data.dll"});
        QCOMPARE(DatabaseCipher::IsPlainSqliteFile(path), plainAfter);
        if (!plainAfter)
            QCOMPARE(FileDigest(path), original);
        QCOMPARE(Receipts(), receipts);
    }

    void aKeyThatDoesNotMatchChangesNothing() {
        const QString path = m_db->DatabasePath();
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(path);
        DatabaseSession::SetCipherKeyFlag(true); // claims the file is plain; it is not
        const QString error = EncryptDatabaseFile();
        QVERIFY(error.startsWith(QStringLiteral("加密数据库失败：")));
        QVERIFY(error.contains(QStringLiteral("密钥不对")));
        QVERIFY(!error.contains(QStringLiteral("Zq4rT8mW2nLx6")));
        QCOMPARE(FileDigest(path), before);
        QVERIFY(LeftOvers(*m_db).isEmpty());
    }

    // The copy cannot be written completely (as on a full disk): the original stays, the copy goes.
    void aFailedCopyLeavesTheOriginal() {
        const QString path = m_db->DatabasePath();
        const QString receipts = Receipts();
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(path);

        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 16 * 1024; // far less than the database; applies to root too
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const QString error = DecryptDatabaseFile();
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY2(error.startsWith(QStringLiteral("解密数据库失败：")), qPrintable(error));
        QCOMPARE(FileDigest(path), before);
        QVERIFY(!DatabaseCipher::IsPlainSqliteFile(path));
        QVERIFY2(LeftOvers(*m_db).isEmpty(), qPrintable(LeftOvers(*m_db).join(",")));
        QCOMPARE(Receipts(), receipts);
    }

    // The settings file cannot say what was done: the original is put back, and nothing is left.
    void aFailedCommitPutsTheOriginalBack() {
        const QString path = m_db->DatabasePath();
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(path);
        const QString error = DatabaseCipher::Rekey(DatabaseSession::CurrentOptions(), /*encrypt=*/false, {},
                                                    [] { return QStringLiteral("无法写入设置文件"); });
        QVERIFY2(error.contains(QStringLiteral("无法写入设置文件")) &&
                     error.contains(QStringLiteral("已恢复原文件")),
                 qPrintable(error));
        QCOMPARE(FileDigest(path), before);
        QCOMPARE(QDir(m_db->DataPath("Data")).entryList({"Data.dll*"}, QDir::Files), QStringList{"Data.dll"});
    }

    void aMissingFileIsReported() {
        QVERIFY(QFile::remove(m_db->DatabasePath()));
        const QString error = DecryptDatabaseFile();
        QVERIFY(error.contains(QStringLiteral("找不到数据库文件")));
        QVERIFY(!QFileInfo::exists(m_db->DatabasePath()));
        QVERIFY(LeftOvers(*m_db).isEmpty());
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

QTEST_GUILESS_MAIN(TestDatabaseCipher)
#include "tst_databasecipher.moc"
