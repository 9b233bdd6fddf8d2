#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Turns the open test file into one of the first version: tb_ReceiptMain without the columns added since
// (its rows kept), tb_Translate with the first version's texts only (row 1 and 2 keep those texts), and
// user_version 1. Empty text when done, else the reason.
QString MakeFirstVersionFile() {
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection)
        return error.message;
    ResultSet rs;
    if (!connection->Query(QStringLiteral("select * from tb_ReceiptMain"), {}, &rs, &error))
        return error.message;
    QStringList receiptColumns = rs.FieldNames();
    receiptColumns.removeAll(QStringLiteral("VoidReason"));
    const QString translateColumns = QStringLiteral(
        "id, Title, Label, Remark, Signet, Payee, Paytype, Accountant, Creator, Item1, Item2, Item3, Item4, "
        "Item5, Item6, Item7, Item8, Logo, QRCode");
    const QString sql =
        QStringLiteral(
            "alter table tb_ReceiptMain rename to tb_Old;\n"
            "create table tb_ReceiptMain as select %1 from tb_Old;\n"
            "drop table tb_Old;\n"
            "alter table tb_Translate rename to tb_OldTexts;\n"
            "CREATE TABLE tb_Translate (id INTEGER PRIMARY KEY, Title TEXT, Label TEXT, Remark TEXT, "
            "Signet TEXT, Payee TEXT, Paytype TEXT, Accountant TEXT, Creator TEXT, Item1 TEXT, Item2 TEXT, "
            "Item3 TEXT, Item4 TEXT, Item5 TEXT, Item6 TEXT, Item7 TEXT, Item8 TEXT, Logo BLOB, QRCode "
            "BLOB);\n"
            "insert into tb_Translate (%2) select %2 from tb_OldTexts;\n"
            "drop table tb_OldTexts;\n"
            "drop table tb_AuditLog;\n"
            "PRAGMA user_version = 1;")
            .arg(receiptColumns.join(QStringLiteral(", ")), translateColumns);
    qint64 changes = 0;
    if (!connection->Execute(sql, {}, &changes, &error))
        return error.message;
    DatabaseSession::CloseConnection();
    return QString();
}

} // namespace

class TestDatabaseSetup : public QObject {
    Q_OBJECT

private slots:
    void freshDatabaseHoldsWhatTheProgramNeeds() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        QVERIFY(QDir(db.DataPath("Data/Template")).exists());
        QVERIFY(QDir(db.DataPath("Data/Grid")).exists());
        QVERIFY(!DatabaseCipher::IsPlainSqliteFile(db.DatabasePath()));
        QVERIFY(!QFileInfo::exists(db.DatabasePath() + ".new"));

        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_ReceiptMain"));
        QCOMPARE(rs.FieldCount(), 216);
        QStringList expected = {
            "Id",          "Selected", "Status", "ReceiptNO", "ReceiptDate", "ChargeBegin", "ChargeEnd",
            "StudentName", "Sex",      "Grade",  "InDate",    "FatherPhone", "MotherPhone", "Weixin",
            "QQ",          "Address",  "Term",   "Paytype",   "Accountant",  "Payee",       "Creator"};
        for (int n = 1; n <= 8; ++n) {
            expected << QStringLiteral("Item%1").arg(n);
            for (int k = 8; k >= 1; --k)
                expected << QStringLiteral("Item%1_%2").arg(n).arg(k);
        }
        for (const char* x : {"Total", "Discount", "Actual", "Prepay", "Unpay"}) {
            expected << x;
            for (int k = 12; k >= 1; --k)
                expected << QStringLiteral("%1%2").arg(x).arg(k);
            expected << QStringLiteral("%1Big").arg(x);
            for (int k = 8; k >= 1; --k)
                expected << QStringLiteral("%1Big%2").arg(x).arg(k);
        }
        expected << "PrintCount"
                 << "LastPrintMan"
                 << "LastPrintTime"
                 << "StatusEditCount"
                 << "LastStatusEditor"
                 << "LastStatusEditTime"
                 << "DataEditCount"
                 << "LastDataEditor"
                 << "LastDataEditTime"
                 << "IsDeleted"
                 << "DeleteTime"
                 << "Deleter"
                 << "VoidReason";
        QCOMPARE(rs.FieldNames(), expected);

        // Ids are assigned; numbers are unique; amounts read back as the same number.
        const qint64 id =
            ExecSQLWithId("insert into tb_ReceiptMain (Selected, ReceiptNO, Total) values (0, ?, ?)",
                          {"2612140001", "1200.500000000"});
        QVERIFY(id > 0);
        QVERIFY(GetQuery(rs, "select Total, PrintCount, IsDeleted from tb_ReceiptMain where Id = ?", {id}));
        QCOMPARE(rs.AsFloat("Total"), 1200.5);
        QCOMPARE(rs.AsString("PrintCount"), QStringLiteral("0"));
        QVERIFY(rs.IsNull("IsDeleted"));
        QVERIFY(prompt.Messages().isEmpty());
        QVERIFY(!ExecSQL("insert into tb_ReceiptMain (ReceiptNO) values ('2612140001')"));
        QVERIFY(prompt.OnlyMessage().contains("UNIQUE"));
        prompt.Clear();

        // The one numbering row, the interface texts, the administrator, the name lists.
        QVERIFY(GetQuery(rs, "select * from tb_ReceiptNO"));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.AsString("FormatDate"), QStringLiteral("yyMMdd"));
        QCOMPARE(rs.AsInteger("NumLong"), 4);

        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.FieldName(0), QStringLiteral("id"));
        for (const char* column : {"Logo", "QRCode"}) {
            QVERIFY(rs.FieldIndex(column) > 0);
            QVERIFY(rs.IsNull(column));
        }
        const QList<QPair<QString, QString>> texts = {
            {"Title", "晓舟幼儿园专用收据"},
            {"Label", "①存根(白) ②客户(红) ③财务(黄)"},
            {"Remark", "本收据是接受教学服务凭证，专人专用，请妥善保管。"},
            {"Signet", "收款单位盖章"},
            {"Payee", "收款人"},
            {"Paytype", "收款方式"},
            {"Accountant", "会计"},
            {"Creator", "制单人"},
            {"Item1", "保教费"},
            {"Item2", "伙食费"},
            {"Item3", "住宿费"},
            {"Item4", "校车接送费"},
            {"Item5", "园服费"},
            {"Item6", "资料费"},
            {"Item7", "生活用品费"},
            {"Item8", "保险费"},
            // The captions of receipt fields, named after the receipt column each labels.
            {"Grade", "班级"},
            {"StudentName", "姓名"},
            {"Term", "学期"},
            {"ReceiptDate", "制单日期"},
            {"InDate", "入园日期"},
            {"Total", "应收"},
            {"Discount", "减免"},
            {"Actual", "实收"},
            {"Prepay", "预付"},
            {"Unpay", "未收"}};
        QCOMPARE(rs.FieldCount(), 1 + 2 + int(texts.size()));
        for (const auto& [column, text] : texts) {
            QCOMPARE(rs.Text(0, rs.FieldIndex(column)), text);
            QCOMPARE(rs.Text(1, rs.FieldIndex(column)), text);
        }

        QVERIFY(
            GetQuery(rs, "select * from tb_User where Realname = ? and Status = ?", {"超级管理员", "有效"}));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.AsString("Power"), QStringLiteral("超级管理员"));
        QVERIFY(rs.AsString("Password").startsWith("$argon2id$"));
        QVERIFY(PasswordHash::Verify(rs.AsString("Password"), QString()));
        QVERIFY(!PasswordHash::Verify(rs.AsString("Password"), " "));

        for (const char* status : {"正常", "作废"})
            QVERIFY(Exists("tb_Status", "Name", QString::fromUtf8(status)));
        for (const char* list : {"tb_Paytype", "tb_Term", "tb_Grade"})
            QVERIFY(Exists(QStringLiteral("select 1 from %1").arg(list)));
        QVERIFY(Exists("select 1 from tb_Accountant union all select 1 from tb_Payee") == false);

        // The developer console's query relies on a double-quoted string literal.
        QVERIFY(GetQuery(
            rs, " SELECT name , \n        sql    \n FROM   sqlite_master  \n WHERE  type = \"table\"; "));
        QVERIFY(rs.RecordCount() >= 11);
        QVERIFY(GetQuery(rs, "PRAGMA user_version"));
        QCOMPARE(rs.Integer(0, 0), qint64(DatabaseSetup::SchemaVersion()));
        QVERIFY(prompt.Messages().isEmpty());
    }

    void setupNeverTouchesAnExistingDatabase_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a database") << QByteArray();
        QTest::newRow("an empty file") << QByteArray("");
        QTest::newRow("something else") << QByteArray("not a database");
    }
    void setupNeverTouchesAnExistingDatabase() {
        QFETCH(QByteArray, content);
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        if (!content.isNull()) {
            QFile file(db.DatabasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        const QByteArray before = FileDigest(db.DatabasePath());
        const DatabaseSetup::InitResult again = DatabaseSetup::InitDataFolder();
        QVERIFY(!again.ok);
        QVERIFY(again.message.contains(QStringLiteral("已存在")));
        QCOMPARE(FileDigest(db.DatabasePath()), before);
        QVERIFY(!DatabaseSetup::CreateDatabase(DatabaseSession::CurrentOptions()).isEmpty());
        QCOMPARE(FileDigest(db.DatabasePath()), before);
    }

    void setupFollowsTheKeySettings() {
        TestFolder folder;
        QVERIFY(WriteSetting(Setting::DBPwdEmpty, true));
        QVERIFY(DatabaseSetup::InitDataFolder().ok);
        const QString path = folder.DataPath("Data/Data.dll");
        QVERIFY(DatabaseCipher::IsPlainSqliteFile(path));
        QVERIFY(DatabaseSession::CipherKeyFlag());
        QVERIFY(TestConnection());
        DatabaseSession::CloseConnection();
        DatabaseSession::SetCipherKeyFlag(false);
    }

    void upgradeAppliesOnlyMissingMigrationsAndKeepsACopy() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName) values ('1', '王小丫')"));
        // The program's own migrations, which a new file has, then two more.
        const int current = DatabaseSetup::SchemaVersion();
        const QList<DatabaseSetup::Migration> migrations =
            DatabaseSetup::Migrations() +
            QList<DatabaseSetup::Migration>{
                {current + 1, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;\n"
                              "UPDATE tb_Translate SET Hint = '说明';"},
                {current + 2, "CREATE INDEX idx_ReceiptMain_Status ON tb_ReceiptMain (Status);"}};
        const SqlConnection::Options options = DatabaseSession::CurrentOptions();
        const DatabaseSetup::UpgradeResult upgraded = DatabaseSetup::UpgradeDatabase(options, migrations);
        QCOMPARE(upgraded.outcome, DatabaseSetup::UpgradeResult::Outcome::Upgraded);
        QVERIFY(upgraded.message.isEmpty());

        ResultSet rs;
        QVERIFY(GetQuery(rs, "PRAGMA user_version"));
        QCOMPARE(rs.Integer(0, 0), current + 2);
        QVERIFY(GetQuery(rs, "select Hint from tb_Translate where id = 2"));
        QCOMPARE(rs.Text(0, 0), QStringLiteral("说明"));
        QVERIFY(Exists("tb_ReceiptMain", "StudentName", QStringLiteral("王小丫")));
        const QStringList backups =
            QDir(db.DataPath("Data"))
                .entryList({QStringLiteral("Data.dll.v%1.*.bak").arg(current)}, QDir::Files);
        QCOMPARE(backups.size(), 1);

        // A file that is up to date is left alone: no second copy.
        DatabaseSession::CloseConnection();
        const QByteArray upToDate = FileDigest(db.DatabasePath());
        QCOMPARE(DatabaseSetup::UpgradeDatabase(options, migrations).outcome,
                 DatabaseSetup::UpgradeResult::Outcome::UpToDate);
        QCOMPARE(FileDigest(db.DatabasePath()), upToDate);
        QCOMPARE(QDir(db.DataPath("Data")).entryList({QStringLiteral("*.bak")}, QDir::Files).size(), 1);
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A file of the first version (receipts without a void reason, no audit trail) takes the program's own
    // migrations: its receipts keep every value, a receipt voided before has no reason, and a new one can be
    // stored; the audit trail starts empty.
    void firstVersionFileTakesTheShippedMigrations() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, Status, StudentName, Total) "
                        "values ('V1', '作废', '王小丫', 1200.5)"));
        const QString downgraded = MakeFirstVersionFile();
        QVERIFY2(downgraded.isEmpty(), qPrintable(downgraded));
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_ReceiptMain"));
        QCOMPARE(rs.FieldIndex(QStringLiteral("VoidReason")), -1);

        const DatabaseSetup::UpgradeResult upgraded =
            DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions());
        QCOMPARE(upgraded.outcome, DatabaseSetup::UpgradeResult::Outcome::Upgraded);
        QVERIFY(GetQuery(rs, "PRAGMA user_version"));
        QCOMPARE(rs.Integer(0, 0), qint64(DatabaseSetup::SchemaVersion()));
        QVERIFY(GetQuery(rs, "select Status, StudentName, Total, VoidReason from tb_ReceiptMain"));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.AsString("Status") + rs.AsString("StudentName"), QStringLiteral("作废王小丫"));
        QCOMPARE(rs.AsFloat("Total"), 1200.5);
        QVERIFY(rs.IsNull("VoidReason"));
        QVERIFY(ExecSQL("update tb_ReceiptMain set VoidReason = '重复开具' where ReceiptNO = 'V1'"));
        QVERIFY(GetQuery(rs, "select count(*) from tb_AuditLog"));
        QCOMPARE(rs.Integer(0, 0), 0);
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A file of the first version gets the interface texts added since, with their default texts in both
    // rows; the texts it had stay as the kindergarten worded them, and its columns end up in the order of a
    // new file's.
    void upgradeAddsTheNewInterfaceTexts() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        const QStringList newFileColumns = rs.FieldNames();
        const QString downgraded = MakeFirstVersionFile();
        QVERIFY2(downgraded.isEmpty(), qPrintable(downgraded));
        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        QCOMPARE(rs.FieldIndex(QStringLiteral("Grade")), -1);
        QVERIFY(ExecSQL("update tb_Translate set Title = '阳光幼儿园收据', Item1 = '托管费' where id = 2"));
        const DatabaseSetup::UpgradeResult upgraded =
            DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions());
        QCOMPARE(upgraded.outcome, DatabaseSetup::UpgradeResult::Outcome::Upgraded);

        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        QCOMPARE(rs.FieldNames(), newFileColumns);
        QCOMPARE(rs.Text(1, rs.FieldIndex("Title")), QStringLiteral("阳光幼儿园收据"));
        QCOMPARE(rs.Text(1, rs.FieldIndex("Item1")), QStringLiteral("托管费"));
        for (int row : {0, 1}) {
            QCOMPARE(rs.Text(row, rs.FieldIndex("Grade")), QStringLiteral("班级"));
            QCOMPARE(rs.Text(row, rs.FieldIndex("Unpay")), QStringLiteral("未收"));
        }
        QVERIFY(prompt.Messages().isEmpty());
    }

    void failedUpgradeLeavesTheFileAsItWas() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(db.DatabasePath());
        const int current = DatabaseSetup::SchemaVersion();
        const QList<DatabaseSetup::Migration> migrations = {
            {current + 1, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;"},
            {current + 2, "ALTER TABLE tb_Nothing ADD COLUMN x TEXT;"}};
        const DatabaseSetup::UpgradeResult result =
            DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions(), migrations);
        QCOMPARE(result.outcome, DatabaseSetup::UpgradeResult::Outcome::Failed);
        QVERIFY2(result.message.startsWith(QStringLiteral("升级数据库失败：")), qPrintable(result.message));
        QVERIFY(result.message.contains("tb_Nothing"));
        DatabaseSession::CloseConnection();
        QCOMPARE(FileDigest(db.DatabasePath()), before);
    }

    // A file that cannot be read is no failed upgrade: nothing is attempted, changed or copied, and the
    // reason (never the key) does not speak of an upgrade. The login says "连接数据库失败" with it.
    void unreadableFileIsNotUpgraded_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong key") << "wrong key"
                                   << "密钥不对";
        QTest::newRow("key missing from the settings") << "no key"
                                                       << "密钥不对";
        QTest::newRow("damaged file") << "damaged"
                                      << "密钥不对，或文件已损坏";
        QTest::newRow("empty file") << "empty"
                                    << "文件长度为 0";
        QTest::newRow("missing file") << "missing"
                                      << "找不到数据库文件";
        QTest::newRow("another program's database") << "foreign"
                                                    << "这不是本程序的数据库文件";
    }
    void unreadableFileIsNotUpgraded() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        SqlConnection::Options options = DatabaseSession::CurrentOptions();
        const QString rightKey = QString::fromUtf8(options.key);
        if (fault == "foreign") {
            ExecSQL("drop table tb_ReceiptMain; PRAGMA user_version = 0;"); // changes no row: answers false
            QVERIFY(!Exists("select 1 from sqlite_master where name = 'tb_ReceiptMain'"));
        }
        DatabaseSession::CloseConnection();
        QFile file(db.DatabasePath());
        if (fault == "wrong key") {
            options.key = "Falsch-9";
        } else if (fault == "no key") {
            options.useKey = false;
        } else if (fault == "damaged") {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(8192, '\x5a'));
            file.close();
        } else if (fault == "empty") {
            QVERIFY(file.resize(0));
        } else if (fault == "missing") {
            QVERIFY(file.remove());
        }
        const QByteArray before = FileDigest(db.DatabasePath());
        const QList<DatabaseSetup::Migration> migrations = {
            {DatabaseSetup::SchemaVersion() + 1, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;"}};
        const DatabaseSetup::UpgradeResult result = DatabaseSetup::UpgradeDatabase(options, migrations);
        QCOMPARE(result.outcome, DatabaseSetup::UpgradeResult::Outcome::NotRead);
        QVERIFY2(result.message.contains(reason), qPrintable(result.message));
        QVERIFY(!result.message.contains(QStringLiteral("升级")));
        QVERIFY(!result.message.contains(rightKey) && !result.message.contains("Falsch-9"));
        QCOMPARE(FileDigest(db.DatabasePath()), before);
        QVERIFY(QDir(db.DataPath("Data")).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
        QVERIFY(prompt.Messages().isEmpty());
    }

    void passwordsAreSaltedHashes() {
        const QString a = PasswordHash::Hash(QStringLiteral("密码1"));
        const QString b = PasswordHash::Hash(QStringLiteral("密码1"));
        QVERIFY(a.startsWith("$argon2id$"));
        QVERIFY(a != b);
        QVERIFY(PasswordHash::Verify(a, QStringLiteral("密码1")));
        QVERIFY(PasswordHash::Verify(b, QStringLiteral("密码1")));
        QVERIFY(!PasswordHash::Verify(a, QStringLiteral("密码2")));
        // A password kept as typed (not a hash) never matches, not even itself.
        QVERIFY(!PasswordHash::Verify(QStringLiteral("密码1"), QStringLiteral("密码1")));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseSetup)
#include "tst_databasesetup.moc"
