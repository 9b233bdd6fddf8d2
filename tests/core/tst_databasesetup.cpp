/*
 * Tests how the database is set up, upgraded and left alone when it must not change, both as an
 * encrypted file and as a server database. Except for the key-settings and password tests, a test
 * builds its own TestDatabase, brings it into some state, calls DatabaseSetup and then reads the
 * result back. Reading back goes mainly through the one connection DatabaseSession shares, so
 * tests close it where the next step needs a fresh connection or works on the file itself. Older
 * databases are made by taking a new one back to version 1, newer ones by adding migrations
 * numbered above SchemaVersion(). ScriptedPrompt collects what would be shown to the user, and a
 * test holding one ends by checking that nothing is left in it. Tests that suit just one kind of
 * database skip themselves on the other.
 */
#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/PasswordHash.h"
#include "db/SchemaCatalogue.h"
#include "db/SchemaTranslator.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Turns the open test file into one of the first version: tb_ReceiptMain without the columns added since
// (its rows kept), tb_Translate with the first version's texts only (row 1 and 2 keep those texts), and
// schema version 1 (on the server as on the file). Empty text when done, else the reason.
QString MakeFirstVersionFile() {
    // Works on the session's shared connection, so the caller needs a database that is already set
    // up. An error stops the function at once, and its text is handed back for the caller's
    // QVERIFY2 to print.
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection)
        return error.message;
    ResultSet rs;
    if (!connection->Query(QStringLiteral("select * from tb_ReceiptMain"), {}, &rs, &error))
        return error.message;
    // The column list is read from the live table, so a column added to the schema later stays in
    // the rebuilt table unless it is removed here as VoidReason is. A migration that adds another
    // receipt column needs a line of its own beside this one.
    QStringList receiptColumns = rs.FieldNames();
    receiptColumns.removeAll(QStringLiteral("VoidReason"));
    // Used for both sides of the insert below (%2 stands there twice), so source and target
    // columns pair up by name whatever order the old table has them in.
    const QString translateColumns = QStringLiteral(
        "id, Title, Label, Remark, Signet, Payee, Paytype, Accountant, Creator, Item1, Item2, Item3, Item4, "
        "Item5, Item6, Item7, Item8, Logo, QRCode");
    // Both tables are renamed out of the way first, since the new one takes the same name. "create
    // table as select" copies columns and rows but no primary key, default or unique index, so
    // rows put into tb_ReceiptMain after this get no Id by themselves; tests insert their receipts
    // beforehand. tb_Translate is spelled out in full and so keeps its INTEGER PRIMARY KEY. The
    // dialect supplies the version statement, as a file and a server store the version
    // differently.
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
            "drop table tb_AuditLog;\n%3;")
            .arg(receiptColumns.join(QStringLiteral(", ")), translateColumns,
                 connection->Dialect().SetSchemaVersionSql(1));
    // Execute reports the number of changed rows here; the count plays no part in the result.
    qint64 changes = 0;
    if (!connection->Execute(sql, {}, &changes, &error))
        return error.message;
    // The next query then opens a new connection and sees the rebuilt tables afresh.
    DatabaseSession::CloseConnection();
    return QString();
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name. There is no init() here: each test declares what it needs on its stack,
// the prompt after the database, so the prompt is destroyed first.
class TestDatabaseSetup : public QObject {
    Q_OBJECT

private slots:
    // Compares a new database with lists written out here rather than with the schema source, so a
    // change to the schema has to be repeated in this test. That makes an accidental change of a
    // column, its order or an initial text show up.
    void freshDatabaseHoldsWhatTheProgramNeeds() {
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        QVERIFY(QDir(db.DataPath("Data/Template")).exists());
        QVERIFY(QDir(db.DataPath("Data/Grid")).exists());
        // A server database has no file to look at. On disk the new file must be encrypted under
        // the default settings, and no ".new" file may remain beside it.
        if (!db.IsServer()) {
            QVERIFY(!DatabaseCipher::IsPlainSqliteFile(db.DatabasePath()));
            QVERIFY(!QFileInfo::exists(db.DatabasePath() + ".new"));
        }

        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_ReceiptMain"));
        // 216 is the sum of the parts below: 21 leading columns, 8 items of 9 columns (72), 5
        // amounts of 22 columns (110) and 13 closing ones.
        QCOMPARE(rs.FieldCount(), 216);
        QStringList expected = {
            "Id",          "Selected", "Status", "ReceiptNO", "ReceiptDate", "ChargeBegin", "ChargeEnd",
            "StudentName", "Sex",      "Grade",  "InDate",    "FatherPhone", "MotherPhone", "Weixin",
            "QQ",          "Address",  "Term",   "Paytype",   "Accountant",  "Payee",       "Creator"};
        // The numbered columns run downwards after their base column: Item1, Item1_8, Item1_7 and
        // so on to Item1_1, then Item2.
        for (int n = 1; n <= 8; ++n) {
            expected << QStringLiteral("Item%1").arg(n);
            for (int k = 8; k >= 1; --k)
                expected << QStringLiteral("Item%1_%2").arg(n).arg(k);
        }
        // One amount gives 1 + 12 + 1 + 8 = 22 names: Total, Total12 to Total1, TotalBig,
        // TotalBig8 to TotalBig1.
        for (const char* x : {"Total", "Discount", "Actual", "Prepay", "Unpay"}) {
            expected << x;
            for (int k = 12; k >= 1; --k)
                expected << QStringLiteral("%1%2").arg(x).arg(k);
            expected << QStringLiteral("%1Big").arg(x);
            for (int k = 8; k >= 1; --k)
                expected << QStringLiteral("%1Big%2").arg(x).arg(k);
        }
        // VoidReason stands last, which is also where ALTER TABLE ADD COLUMN puts a new column.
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
        // Compares names and order in one step; a column in the wrong place fails as much as a
        // missing one.
        QCOMPARE(rs.FieldNames(), expected);

        // Ids are assigned; numbers are unique; amounts read back as the same number.
        const qint64 id =
            ExecSQLWithId("insert into tb_ReceiptMain (Selected, ReceiptNO, Total) values (0, ?, ?)",
                          {"2612140001", "1200.500000000"});
        QVERIFY(id > 0);
        QVERIFY(GetQuery(rs, "select Total, PrintCount, IsDeleted from tb_ReceiptMain where Id = ?", {id}));
        // The amount went in as text with nine decimals and must come back as the number 1200.5.
        QCOMPARE(rs.AsFloat("Total"), 1200.5);
        // The insert named neither column: PrintCount gets its default of 0, while IsDeleted has
        // no default and stays null.
        QCOMPARE(rs.AsString("PrintCount"), QStringLiteral("0"));
        QVERIFY(rs.IsNull("IsDeleted"));
        // Checked before the next step, which provokes a message on purpose.
        QVERIFY(prompt.Messages().isEmpty());
        // The same ReceiptNO a second time has to be refused by the database itself. ExecSQL then
        // answers false and reports the reason through the prompt, which is cleared afterwards so
        // that the check at the end covers just the remaining steps.
        QVERIFY(!ExecSQL("insert into tb_ReceiptMain (ReceiptNO) values ('2612140001')"));
        QVERIFY(prompt.OnlyMessage().contains("UNIQUE"));
        prompt.Clear();

        // The one numbering row, the interface texts, the administrator, the name lists.
        QVERIFY(GetQuery(rs, "select * from tb_ReceiptNO"));
        QCOMPARE(rs.RecordCount(), 1);
        // The receipt number inserted above has the shape these two values describe: 261214 as
        // yyMMdd, then the four digits 0001.
        QCOMPARE(rs.AsString("FormatDate"), QStringLiteral("yyMMdd"));
        QCOMPARE(rs.AsInteger("NumLong"), 4);

        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.FieldName(0), QStringLiteral("id"));
        // FieldIndex answers -1 for a column that does not exist, and index 0 is taken by id,
        // hence the "greater than 0".
        for (const char* column : {"Logo", "QRCode"}) {
            QVERIFY(rs.FieldIndex(column) > 0);
            QVERIFY(rs.IsNull(column));
        }
        // Column name and default text. The list has to be complete, because the field count below
        // is worked out from its size.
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
        // 1 for id, 2 for Logo and QRCode, and 26 texts make 29. A text column added to the schema
        // without an entry here fails at this line, though the loop below would not notice it.
        QCOMPARE(rs.FieldCount(), 1 + 2 + int(texts.size()));
        // Both rows start with the same texts.
        for (const auto& [column, text] : texts) {
            QCOMPARE(rs.Text(0, rs.FieldIndex(column)), text);
            QCOMPARE(rs.Text(1, rs.FieldIndex(column)), text);
        }

        // Exactly one active administrator is expected. Its stored password is a hash of the empty
        // password, and a single space must not match it, so what is typed may not be trimmed
        // before it is compared.
        QVERIFY(
            GetQuery(rs, "select * from tb_User where Realname = ? and Status = ?", {"超级管理员", "有效"}));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.AsString("Power"), QStringLiteral("超级管理员"));
        QVERIFY(rs.AsString("Password").startsWith("$argon2id$"));
        QVERIFY(PasswordHash::Verify(rs.AsString("Password"), QString()));
        QVERIFY(!PasswordHash::Verify(rs.AsString("Password"), " "));

        // The two statuses are checked by name, since other tests store them in receipts; for the
        // payment types, terms and grades it is enough that the lists are not empty.
        for (const char* status : {"正常", "作废"})
            QVERIFY(Exists("tb_Status", "Name", QString::fromUtf8(status)));
        for (const char* list : {"tb_Paytype", "tb_Term", "tb_Grade"})
            QVERIFY(Exists(QStringLiteral("select 1 from %1").arg(list)));
        // Accountants and payees start empty. The union asks both tables at once: one row in
        // either makes Exists answer true.
        QVERIFY(Exists("select 1 from tb_Accountant union all select 1 from tb_Payee") == false);

        // The developer console's table list (on the file its query relies on a double-quoted string
        // literal) and the schema version.
        QVERIFY(GetQuery(rs, DatabaseSession::Dialect().TableListSql()));
        QVERIFY(rs.RecordCount() >= 11);
        QVERIFY(rs.Text(0, rs.FieldIndex("sql")).startsWith("CREATE TABLE"));
        QVERIFY(GetQuery(rs, DatabaseSession::Dialect().SchemaVersionSql()));
        // A new database carries the version of the current schema from the start, so an upgrade
        // straight after setup finds nothing to apply.
        QCOMPARE(rs.Integer(0, 0), qint64(DatabaseSetup::SchemaVersion()));
        QVERIFY(prompt.Messages().isEmpty());
    }

    void setupNeverTouchesAnExistingDatabase_data() {
        // The first row passes a null QByteArray, meaning "leave the real database in place".
        // QByteArray("") is empty but not null, so the second row truncates the file to 0 bytes.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a database") << QByteArray();
        QTest::newRow("an empty file") << QByteArray("");
        QTest::newRow("something else") << QByteArray("not a database");
    }
    // Existence alone decides, not content: a real database, an empty file and a file of other
    // text must each be refused and stay the same byte for byte.
    void setupNeverTouchesAnExistingDatabase() {
        QFETCH(QByteArray, content);
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        if (db.IsServer())
            QSKIP("the database file: the server's counterpart is initServerRefusesWhereTablesAre");
        // isNull(), not isEmpty(): with isEmpty() the empty-file row would leave the real database
        // in place and test the first case twice.
        if (!content.isNull()) {
            QFile file(db.DatabasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        const QByteArray before = FileDigest(db.DatabasePath());
        // Both ways in are tried, the one that lays out the whole folder and CreateDatabase on its
        // own. The digest is compared after each, so the one that altered the file can be told.
        const DatabaseSetup::InitResult again = DatabaseSetup::InitDataFolder();
        QVERIFY(!again.ok);
        QVERIFY(again.message.contains(QStringLiteral("已存在")));
        QCOMPARE(FileDigest(db.DatabasePath()), before);
        QVERIFY(!DatabaseSetup::CreateDatabase(DatabaseSession::CurrentOptions()).isEmpty());
        QCOMPARE(FileDigest(db.DatabasePath()), before);
    }

    // Starts from a folder without a database, as the setting has to be written before setup
    // creates the file.
    void setupFollowsTheKeySettings() {
        TestFolder folder;
        QVERIFY(WriteSetting(Setting::DBPwdEmpty, true));
        QVERIFY(DatabaseSetup::InitDataFolder().ok);
        const QString path = folder.DataPath("Data/Data.dll");
        QVERIFY(DatabaseCipher::IsPlainSqliteFile(path));
        // A true flag means the file is used without a key. It is expected to follow the setting
        // without being set here, and TestConnection() proves that the plain file opens with it.
        QVERIFY(DatabaseSession::CipherKeyFlag());
        QVERIFY(TestConnection());
        // The connection is closed while the folder still exists. The flag is shared by the whole
        // process and outlasts this test, so it goes back to false; otherwise later tests would
        // try to open their encrypted files without a key.
        DatabaseSession::CloseConnection();
        DatabaseSession::SetCipherKeyFlag(false);
    }

    void upgradeAppliesOnlyMissingMigrationsAndKeepsACopy() {
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName) values ('1', '王小丫')"));
        // The program's own migrations, which a new file has, then two more.
        const int current = DatabaseSetup::SchemaVersion();
        // The list is the whole chain, not just what is missing: entries up to the current version
        // must be passed over and just current + 1 and current + 2 run. The first of them holds
        // two statements, so a migration may be a script.
        const QList<DatabaseSetup::Migration> migrations =
            DatabaseSetup::Migrations() +
            QList<DatabaseSetup::Migration>{
                {current + 1, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;\n"
                              "UPDATE tb_Translate SET Hint = '说明';"},
                {current + 2, "CREATE INDEX idx_ReceiptMain_Status ON tb_ReceiptMain (Status);"}};
        const SqlConnection::Options options = DatabaseSession::CurrentOptions();
        const DatabaseSetup::UpgradeResult upgraded = DatabaseSetup::UpgradeDatabase(options, migrations);
        // Upgraded, as opposed to UpToDate, says that something was applied; the message stays
        // empty on success.
        QCOMPARE(upgraded.outcome, DatabaseSetup::UpgradeResult::Outcome::Upgraded);
        QVERIFY(upgraded.message.isEmpty());

        ResultSet rs;
        QVERIFY(GetQuery(rs, DatabaseSession::Dialect().SchemaVersionSql()));
        // The version ends at that of the last migration applied, not one step up from the old
        // one.
        QCOMPARE(rs.Integer(0, 0), current + 2);
        // Row 2 carries the text, so the UPDATE ran after the column had been added, and over both
        // rows.
        QVERIFY(GetQuery(rs, "select Hint from tb_Translate where id = 2"));
        QCOMPARE(rs.Text(0, 0), QStringLiteral("说明"));
        QCOMPARE(rs.FieldName(0), QStringLiteral("Hint"));
        QVERIFY(Exists("tb_ReceiptMain", "StudentName", QStringLiteral("王小丫")));
        // The file keeps a copy; the server has none to keep (its own backups are the copy).
        const QStringList backups =
            QDir(db.DataPath("Data"))
                .entryList({QStringLiteral("Data.dll.v%1.*.bak").arg(current)}, QDir::Files);
        // The pattern holds the version the copy was taken at, so a copy made from the already
        // upgraded file would not be counted.
        QCOMPARE(backups.size(), db.IsServer() ? 0 : 1);

        // A database that is up to date is left alone: no second copy.
        DatabaseSession::CloseConnection();
        // The digest is taken after the first upgrade with the connection closed, so it describes
        // the finished file.
        const QByteArray upToDate = FileDigest(db.DatabasePath());
        // The second call gets the same list, yet the stored version now equals its last entry, so
        // nothing is left to run.
        QCOMPARE(DatabaseSetup::UpgradeDatabase(options, migrations).outcome,
                 DatabaseSetup::UpgradeResult::Outcome::UpToDate);
        QCOMPARE(FileDigest(db.DatabasePath()), upToDate);
        QCOMPARE(QDir(db.DataPath("Data")).entryList({QStringLiteral("*.bak")}, QDir::Files).size(),
                 db.IsServer() ? 0 : 1);
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A file of the first version (receipts without a void reason, no audit trail) takes the program's own
    // migrations: its receipts keep every value, a receipt voided before has no reason, and a new one can be
    // stored; the audit trail starts empty.
    void firstVersionFileTakesTheShippedMigrations() {
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        // The receipt is inserted before the downgrade, while the table still has its defaults and
        // its own ids; MakeFirstVersionFile carries the row over.
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, Status, StudentName, Total) "
                        "values ('V1', '作废', '王小丫', 1200.5)"));
        const QString downgraded = MakeFirstVersionFile();
        QVERIFY2(downgraded.isEmpty(), qPrintable(downgraded));
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_ReceiptMain"));
        // Proves that the downgrade worked. If the column were still there, the checks after the
        // upgrade would pass without a migration having done anything.
        QCOMPARE(rs.FieldIndex(QStringLiteral("VoidReason")), -1);

        // Without a second argument UpgradeDatabase uses the program's own migrations.
        const DatabaseSetup::UpgradeResult upgraded =
            DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions());
        QCOMPARE(upgraded.outcome, DatabaseSetup::UpgradeResult::Outcome::Upgraded);
        QVERIFY(GetQuery(rs, DatabaseSession::Dialect().SchemaVersionSql()));
        QCOMPARE(rs.Integer(0, 0), qint64(DatabaseSetup::SchemaVersion()));
        QVERIFY(GetQuery(rs, "select Status, StudentName, Total, VoidReason from tb_ReceiptMain"));
        QCOMPARE(rs.RecordCount(), 1);
        // Two columns are joined so that one comparison covers both: status first, then name.
        QCOMPARE(rs.AsString("Status") + rs.AsString("StudentName"), QStringLiteral("作废王小丫"));
        QCOMPARE(rs.AsFloat("Total"), 1200.5);
        // Null, not an empty text: the migration adds the column without filling in a value for
        // old receipts.
        QVERIFY(rs.IsNull("VoidReason"));
        QVERIFY(ExecSQL("update tb_ReceiptMain set VoidReason = '重复开具' where ReceiptNO = 'V1'"));
        // MakeFirstVersionFile dropped this table, so the query succeeds only if a migration has
        // created it again.
        QVERIFY(GetQuery(rs, "select count(*) from tb_AuditLog"));
        QCOMPARE(rs.Integer(0, 0), 0);
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A file of the first version gets the interface texts added since, with their default texts in both
    // rows; the texts it had stay as the kindergarten worded them, and its columns end up in the order of a
    // new file's.
    void upgradeAddsTheNewInterfaceTexts() {
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        // Remembered before the downgrade, as the new file's column order is the yardstick for the
        // upgraded one.
        const QStringList newFileColumns = rs.FieldNames();
        const QString downgraded = MakeFirstVersionFile();
        QVERIFY2(downgraded.isEmpty(), qPrintable(downgraded));
        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        QCOMPARE(rs.FieldIndex(QStringLiteral("Grade")), -1);
        // Only row 2 is reworded, after the downgrade. In the results below, sorted by id, that is
        // row index 1.
        QVERIFY(ExecSQL("update tb_Translate set Title = '阳光幼儿园收据', Item1 = '托管费' where id = 2"));
        const DatabaseSetup::UpgradeResult upgraded =
            DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions());
        QCOMPARE(upgraded.outcome, DatabaseSetup::UpgradeResult::Outcome::Upgraded);

        QVERIFY(GetQuery(rs, "select * from tb_Translate order by id"));
        // Ties migration and schema together: a text column given another place in the one than in
        // the other fails here, even if its content is right.
        QCOMPARE(rs.FieldNames(), newFileColumns);
        QCOMPARE(rs.Text(1, rs.FieldIndex("Title")), QStringLiteral("阳光幼儿园收据"));
        QCOMPARE(rs.Text(1, rs.FieldIndex("Item1")), QStringLiteral("托管费"));
        // Grade and Unpay are the first and the last of the captions the first version lacks. Both
        // rows must have them, including row 2 with its own wording.
        for (int row : {0, 1}) {
            QCOMPARE(rs.Text(row, rs.FieldIndex("Grade")), QStringLiteral("班级"));
            QCOMPARE(rs.Text(row, rs.FieldIndex("Unpay")), QStringLiteral("未收"));
        }
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A migration that fails undoes the ones before it too; on the server so does one it could not take.
    void failedUpgradeLeavesTheDatabaseAsItWas_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("reason");
        // The second column is a part of the expected message that names the cause, here the table
        // that does not exist.
        QTest::newRow("missing table") << "ALTER TABLE tb_Nothing ADD COLUMN x TEXT;"
                                       << "tb_Nothing";
        // Added for the server alone, because SQLite accepts this trigger and the migration would
        // not fail on the file.
        if (TestOnServer())
            QTest::newRow("a form the server cannot take")
                << "CREATE TRIGGER t AFTER INSERT ON tb_User BEGIN SELECT 1; END;"
                << "无法用于数据库服务器";
    }
    void failedUpgradeLeavesTheDatabaseAsItWas() {
        QFETCH(QString, second);
        QFETCH(QString, reason);
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        // Closed first so that the digest is that of a database at rest.
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(db.DatabasePath());
        const int current = DatabaseSetup::SchemaVersion();
        // The first migration is valid and would succeed by itself; the second fails. If each were
        // committed separately, the Hint column would remain.
        const QList<DatabaseSetup::Migration> migrations = {
            {current + 1, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;"}, {current + 2, second}};
        const DatabaseSetup::UpgradeResult result =
            DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions(), migrations);
        // Failed means that an upgrade was begun and undone. Its message opens with the upgrade
        // wording, which the NotRead outcome must not have.
        QCOMPARE(result.outcome, DatabaseSetup::UpgradeResult::Outcome::Failed);
        QVERIFY2(result.message.startsWith(QStringLiteral("升级数据库失败：")), qPrintable(result.message));
        // (A server names a table as it keeps it, in lower case.)
        QVERIFY2(result.message.contains(reason, Qt::CaseInsensitive), qPrintable(result.message));
        DatabaseSession::CloseConnection();
        QCOMPARE(FileDigest(db.DatabasePath()), before);
        ScriptedPrompt prompt;
        ResultSet rs;
        // The digest says nothing about a server database, so the version and the columns are also
        // asked for through the connection, for both kinds.
        QVERIFY(GetQuery(rs, DatabaseSession::Dialect().SchemaVersionSql()));
        QCOMPARE(rs.Integer(0, 0), qint64(current));
        SqlError error;
        QList<SqlConnection::ColumnInfo> columns;
        QVERIFY(DatabaseSession::Connection(&error)->Columns("tb_Translate", &columns, &error));
        // Without this check an empty column list would let the loop below pass without looking at
        // anything.
        QVERIFY(!columns.isEmpty());
        for (const SqlConnection::ColumnInfo& column : columns)
            QVERIFY(column.name != QLatin1String("Hint"));
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A file that cannot be read is no failed upgrade: nothing is attempted, changed or copied, and the
    // reason (never the key) does not speak of an upgrade. The login says "连接数据库失败" with it.
    void unreadableFileIsNotUpgraded_data() {
        // The fault is a keyword the test turns into a damaged setup; the reason is a part of the
        // message expected for it.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong key") << "wrong key"
                                   << "密钥不对";
        QTest::newRow("key missing from the settings") << "no key"
                                                       << "密钥不对";
        // Content that cannot be decrypted looks the same whether the key or the file is at fault.
        // The two rows above expect just the beginning of this text, so one message naming both
        // causes satisfies all three.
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
        QVERIFY_TEST_DATABASE(db);
        if (db.IsServer())
            QSKIP("the database file: the server's counterpart is unreadableServerDatabaseIsNotUpgraded");
        ScriptedPrompt prompt;
        // A copy: the faults that concern the key change these options and leave the session's
        // settings as they are.
        SqlConnection::Options options = DatabaseSession::CurrentOptions();
        // Kept from before the key is replaced, so that the message can be searched for the right
        // key as well as for the wrong one.
        const QString rightKey = QString::fromUtf8(options.key);
        // Done through the session and therefore before it is closed. Removing the main table and
        // setting the version to 0 leaves a file that opens with the right key but lacks what
        // marks it as the program's.
        if (fault == "foreign") {
            ExecSQL("drop table tb_ReceiptMain; PRAGMA user_version = 0;"); // changes no row: answers false
            QVERIFY(!Exists("select 1 from sqlite_master where name = 'tb_ReceiptMain'"));
        }
        // The steps below rewrite, empty or remove the file itself, which must not happen under an
        // open connection.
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
            // SQLite takes a file of length 0 for a new, empty database and opens it without
            // complaint, so this case needs a check and a message of its own.
            QVERIFY(file.resize(0));
        } else if (fault == "missing") {
            // SQLite can create a missing file when it opens one. The comparison of digests below
            // also covers that the file has not come into being.
            QVERIFY(file.remove());
        }
        const QByteArray before = FileDigest(db.DatabasePath());
        // There is a migration waiting, so an upgrade that did not stop at reading would have
        // something to do.
        const QList<DatabaseSetup::Migration> migrations = {
            {DatabaseSetup::SchemaVersion() + 1, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;"}};
        const DatabaseSetup::UpgradeResult result = DatabaseSetup::UpgradeDatabase(options, migrations);
        // NotRead is kept apart from Failed so that a caller can tell "could not connect" from
        // "upgrade undone".
        QCOMPARE(result.outcome, DatabaseSetup::UpgradeResult::Outcome::NotRead);
        QVERIFY2(result.message.contains(reason), qPrintable(result.message));
        QVERIFY(!result.message.contains(QStringLiteral("升级")));
        QVERIFY(!result.message.contains(rightKey) && !result.message.contains("Falsch-9"));
        QCOMPARE(FileDigest(db.DatabasePath()), before);
        QVERIFY(QDir(db.DataPath("Data")).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A server database and the file made from the one schema hold the same tables, the same columns in the
    // same order with the same kinds of value, and the same initial rows.
    void serverAndFileAreMadeFromOneSource() {
        if (!TestOnServer())
            QSKIP("compares the file with a server database: the _pg run");
        TestDatabase server;
        QVERIFY_TEST_DATABASE(server);
        // The server run's own data folder has no database file yet, so the file to compare with
        // is created there with an explicit key.
        SqlConnection::Options fileOptions;
        fileOptions.path = server.DataPath("Data/Data.dll");
        fileOptions.key = "Zq4rT8mW2nLx6";
        QCOMPARE(DatabaseSetup::CreateDatabase(fileOptions), QString());
        // Two connections of the test's own, since the session holds one at a time and both
        // databases are read side by side here.
        SqlConnection file;
        SqlConnection db;
        SqlError error;
        QVERIFY2(file.Open(fileOptions, &error), qPrintable(error.message));
        QVERIFY2(db.Open(DatabaseSession::ServerOptions(), &error), qPrintable(error.message));

        QStringList fileTables;
        QStringList serverTables;
        QVERIFY(file.TableNames(&fileTables, &error));
        QVERIFY(db.TableNames(&serverTables, &error));
        QVERIFY(serverTables.removeAll(SchemaTranslator::VersionTable()) == 1);
        // The two databases may list their tables in different orders; the spelling of the names
        // still has to agree exactly in the comparison.
        fileTables.sort(Qt::CaseInsensitive);
        serverTables.sort(Qt::CaseInsensitive);
        QCOMPARE(serverTables, fileTables);
        // Two empty lists would be equal too, and the loop would then compare nothing.
        QVERIFY(fileTables.contains("tb_ReceiptMain"));

        for (const QString& table : fileTables) {
            QList<SqlConnection::ColumnInfo> fileColumns;
            QList<SqlConnection::ColumnInfo> serverColumns;
            QVERIFY(file.Columns(table, &fileColumns, &error));
            QVERIFY(db.Columns(table, &serverColumns, &error));
            // The sizes are compared first because the loop indexes both lists by the file's
            // count.
            QCOMPARE(serverColumns.size(), fileColumns.size());
            for (qsizetype i = 0; i < fileColumns.size(); ++i) {
                QCOMPARE(serverColumns[i].name, fileColumns[i].name);
                QCOMPARE(serverColumns[i].kind, fileColumns[i].kind);
            }
            ResultSet fileRows;
            ResultSet serverRows;
            // Sorting by the first column makes row r the same record on both sides; without it a
            // server may return rows in any order.
            const QString all = QStringLiteral("select * from %1 order by 1").arg(table);
            QVERIFY(file.Query(all, {}, &fileRows, &error));
            QVERIFY(db.Query(all, {}, &serverRows, &error));
            QCOMPARE(serverRows.FieldNames(), fileRows.FieldNames());
            QCOMPARE(serverRows.RecordCount(), fileRows.RecordCount());
            for (int r = 0; r < fileRows.RecordCount(); ++r) {
                for (int f = 0; f < fileRows.FieldCount(); ++f) {
                    if (fileRows.FieldName(f) == QLatin1String("Password")) {
                        // A salted hash: another each time, and either lets in with the empty password.
                        QVERIFY(PasswordHash::Verify(serverRows.Text(r, f), QString()));
                        continue;
                    }
                    // Type and text are both needed: the number 1 and the text "1" read alike as
                    // text.
                    QCOMPARE(serverRows.TypeAt(r, f), fileRows.TypeAt(r, f));
                    QCOMPARE(serverRows.Text(r, f), fileRows.Text(r, f));
                }
            }
        }
    }

    // receiptdesk --init-server sets up an empty server database once; where any of the program's tables
    // is, it changes nothing and ends with 1; a wrong command line ends with 2.
    void initServerRefusesWhereTablesAre() {
        if (!TestOnServer())
            QSKIP("a server database: the _pg run");
        // Starts without the program's tables, as the first run of the program has to create them
        // itself.
        TestDatabase db(TestDatabase::Setup::Empty);
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        // Runs the real program as a separate process on this test's data folder. The extra
        // arguments go after the fixed ones, so run({}) is the plain call.
        const auto run = [&db](const QStringList& more) {
            return RunProgram(QStringLiteral(RECEIPTDESK_PATH),
                              QStringList{"--init-server", "--data", db.Path()} + more,
                              QStringLiteral("no-such-platform"));
        };
        const ProgramRun first = run({});
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.out.contains(QStringLiteral("已在数据库服务器上建立本程序的数据表")),
                 qPrintable(first.out));
        // Looks from this process, through the session, at what the other process has stored.
        QVERIFY(Exists("tb_User", "RealName", QStringLiteral("超级管理员")));
        // The rows put in with their ids leave the ids after them free.
        QCOMPARE(ExecSQLWithId("insert into tb_Translate (Title) values ('三')"), 3);
        // In PostgreSQL a row inserted with an explicit id does not move the column's counter.
        // Setup has to move it on; otherwise the next insert would be given an id that is already
        // in use. tb_Translate has rows 1 and 2, so 3 comes next.
        QVERIFY(ExecSQLWithId("insert into tb_Status (Name) values ('待定')") > 3);

        const ProgramRun again = run({});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("已有本程序的数据表")), qPrintable(again.err));
        // This row was added between the two runs, so finding it shows that the second run did not
        // set the tables up afresh.
        QVERIFY(Exists("tb_Translate", "Title", QStringLiteral("三")));

        // One table of the program is enough to refuse.
        QStringList others = SchemaCatalogue::Program().SchemaTableNames();
        // The names come from the schema catalogue, so tables added later are dropped here too and
        // tb_Student stays the only one.
        others.removeAll("tb_Student");
        // Dropping tables changes no row, so ExecSQL answers false although the statement worked.
        QVERIFY(!ExecSQL("drop table " + others.join(", ")));
        // Called directly instead of through the program, which gives access to the message: it
        // has to name the table found and none that is gone.
        const DatabaseSetup::InitResult refused = DatabaseSetup::InitServer(DatabaseSession::ServerOptions());
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains("tb_Student") && !refused.message.contains("tb_User"),
                 qPrintable(refused.message));
        QStringList tables;
        SqlError error;
        QVERIFY(DatabaseSession::Connection(&error)->TableNames(&tables, &error));
        // The refusal comes before anything is created; no table may have joined the one left
        // over.
        QCOMPARE(tables, QStringList{"tb_Student"});

        // An unknown argument is told apart from a refusal by its exit code, 2 instead of 1, and
        // gets the usage text on the error output.
        const ProgramRun wrong = run({"--bogus"});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY2(wrong.err.contains(QStringLiteral("用法：receiptdesk --init-server")),
                 qPrintable(wrong.err));
        QVERIFY(prompt.Messages().isEmpty());
    }

    // receiptdesk --init-data lays out the folder and its file also where the settings name a server; the
    // server database is not touched.
    void initDataMakesTheFileAlsoBesideAServer() {
        if (!TestOnServer())
            QSKIP("settings that name a server: the _pg run");
        TestDatabase db;
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        // A marker row that exists on the server alone; it tells the two databases apart below.
        QVERIFY(ExecSQL("insert into tb_Term (Name) values ('服务器上的')"));
        const DatabaseSetup::InitResult made = DatabaseSetup::InitDataFolder();
        QVERIFY2(made.ok, qPrintable(made.message));
        QVERIFY(QFileInfo(db.DatabasePath()).isFile());
        QVERIFY(!QFileInfo::exists(db.DatabasePath() + ".new"));
        // Making the file must not switch the session over to it; the marker row is then still
        // found through the session.
        QCOMPARE(DatabaseSession::Kind(), DatabaseKind::PostgreSQL);
        QVERIFY(Exists("tb_Term", "Name", QStringLiteral("服务器上的")));
        // The file gets its own connection, because the session goes on talking to the server.
        SqlConnection file;
        SqlError error;
        QVERIFY2(file.Open(DatabaseSession::FileOptions(), &error), qPrintable(error.message));
        // The count is read as text. "0" shows that the table exists in the file and that the
        // server's row was not copied into it.
        QCOMPARE(file.QueryValue("select count(*) from tb_Term where Name = '服务器上的'"),
                 QStringLiteral("0"));
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A server database that cannot be reached or holds no database of the program is no failed upgrade:
    // nothing is attempted or changed, and the reason does not speak of an upgrade.
    void unreadableServerDatabaseIsNotUpgraded_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        // A wrong port and a wrong database name both end in the same message about the
        // connection; the two other rows do connect and fail on what they find.
        QTest::newRow("no server there") << "port"
                                         << "无法连接数据库服务器";
        QTest::newRow("no such database") << "database"
                                          << "无法连接数据库服务器";
        QTest::newRow("no tables yet") << "empty"
                                       << "请先运行 receiptdesk --init-server";
        QTest::newRow("another program's database") << "foreign"
                                                    << "这不是本程序的数据库";
    }
    void unreadableServerDatabaseIsNotUpgraded() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        if (!TestOnServer())
            QSKIP("a server database: the _pg run");
        TestDatabase db(TestDatabase::Setup::Empty);
        QVERIFY_TEST_DATABASE(db);
        ScriptedPrompt prompt;
        // The faults go into a copy, so the session can still reach the real server database for
        // the check at the end.
        SqlConnection::Options options = DatabaseSession::ServerOptions();
        // "empty" needs no branch, since the database already starts without tables. "foreign"
        // creates a tb_User, a name the program uses too, so one matching table name must not be
        // enough to be taken for the program's database.
        if (fault == "port")
            options.server.port = 1;
        else if (fault == "database")
            options.server.database = "receiptdesk_no_such_database";
        else if (fault == "foreign")
            ExecSQL("CREATE TABLE tb_User (ID INTEGER PRIMARY KEY, RealName TEXT)");
        const QList<DatabaseSetup::Migration> migrations = {
            {2, "ALTER TABLE tb_Translate ADD COLUMN Hint TEXT;"}};
        const DatabaseSetup::UpgradeResult result = DatabaseSetup::UpgradeDatabase(options, migrations);
        QCOMPARE(result.outcome, DatabaseSetup::UpgradeResult::Outcome::NotRead);
        QVERIFY2(result.message.contains(reason), qPrintable(result.message));
        QVERIFY(!result.message.contains(QStringLiteral("升级")));
        QStringList tables;
        SqlError error;
        // Asks through the session with the unaltered settings: whichever fault was set, the
        // server must hold just what the test itself put there.
        QVERIFY(DatabaseSession::Connection(&error)->TableNames(&tables, &error));
        QCOMPARE(tables, fault == "foreign" ? QStringList{"tb_User"} : QStringList());
        QVERIFY(prompt.Messages().isEmpty());
    }

    void passwordsAreSaltedHashes() {
        // The same password is hashed twice. The salt makes the two texts differ, yet both must
        // verify, so hashes can be checked only with Verify and not by comparing them.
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

// Provides a main() with a QCoreApplication, so the tests need no display. The moc file has to be
// included here because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseSetup)
#include "tst_databasesetup.moc"
