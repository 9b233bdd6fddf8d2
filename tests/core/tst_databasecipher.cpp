#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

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

        // The original of each step is kept; nothing else is left behind.
        QCOMPARE(
            QDir(m_db->DataPath("Data")).entryList({QStringLiteral("Data.dll.*.bak")}, QDir::Files).size(),
            2);
        QVERIFY(LeftOvers(*m_db).isEmpty());
        QVERIFY(m_prompt->Messages().isEmpty());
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
