#include "app/StartUp.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseRestore.h"
#include "db/DatabaseSession.h"
#include "db/SqlConnection.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Must be the key the test database is made with: connectionFollowsKeySettingsAndProgramFolder
// puts it back with SetKey and then expects the file to open again.
const QString kKey = QStringLiteral("Zq4rT8mW2nLx6");

// The first column of every row of sql, joined without a separator.
QString Joined(const QString& sql) {
    ResultSet rs;
    if (!GetQuery(rs, sql))
        return QStringLiteral("<failed>");
    QString joined;
    for (int r = 0; r < rs.RecordCount(); ++r)
        joined += rs.Text(r, 0);
    return joined;
}

} // namespace

class TestDatabaseAccess : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY_TEST_DATABASE(*m_db);
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
    }

    void resultSetReadsEveryTypeAndFindsFieldsByAnyCase() {
        // The CREATE has no placeholders, so all four values go to the INSERT behind it. The blob
        // needs its explicit length: it starts with a zero byte, and would be empty if measured as
        // a C string.
        QVERIFY(ExecSQL("CREATE TABLE t (Id INTEGER PRIMARY KEY, Name TEXT, Amount REAL, Pic BLOB, Note TEXT)"
                        " ; INSERT INTO t (Name, Amount, Pic, Note) VALUES (?, ?, ?, ?)",
                        {QStringLiteral("张小明"), 1200.5, QByteArray("\x00\xff", 2), QVariant()}));
        // Amount is a REAL column, so SQLite stores the integer 3 as 3.0, which is the text
        // expected for this row further down.
        QVERIFY(ExecSQL("INSERT INTO t (Name, Amount) VALUES ('-1', 3)"));

        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from t order by Id"));
        QVERIFY(rs.IsOpen());
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.FieldCount(), 5);
        QCOMPARE(rs.FieldName(1), QStringLiteral("Name"));
        QCOMPARE(rs.FieldIndex("AMOUNT"), 2);
        QCOMPARE(rs.FieldIndex("missing"), -1);

        rs.First();
        QCOMPARE(rs.AsString("name"), QStringLiteral("张小明"));
        QCOMPARE(rs.AsString("id"), QStringLiteral("1"));
        QCOMPARE(rs.AsInteger("ID"), 1);
        QCOMPARE(rs.AsString("Amount"), QStringLiteral("1200.5"));
        QCOMPARE(rs.AsFloat("Amount"), 1200.5);
        QCOMPARE(rs.AsBlob("Pic"), QByteArray("\x00\xff", 2));
        QVERIFY(rs.IsNull("Note"));
        QCOMPARE(rs.AsString("Note"), QString());
        // A field that does not exist reads as null, just like a stored NULL; only FieldIndex,
        // with -1, tells the two apart.
        QVERIFY(rs.IsNull("missing"));

        rs.Next();
        QVERIFY(!rs.Eof());
        QVERIFY(rs.AsBool("Name")); // text "-1" reads as a true flag
        QCOMPARE(rs.AsString("Amount"), QStringLiteral("3.0"));
        rs.Next();
        QVERIFY(rs.Eof());

        // A grid changes cells in memory only.
        rs.SetText(0, 1, QStringLiteral("1"));
        QCOMPARE(rs.Text(0, 1), QStringLiteral("1"));
        ResultSet again;
        QVERIFY(GetQuery(again, "select Name from t where Id = ?", {1}));
        QCOMPARE(again.Text(0, 0), QStringLiteral("张小明"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Rows are stored compactly whatever their size: tiny rows, rows past 64 KB, results of many blocks.
    void rowsOfEverySizeReadBackExactly() {
        ExecSQL("CREATE TABLE big (a TEXT, b BLOB, c INTEGER, n INTEGER)"); // changes no row: answers false
        QVERIFY(m_prompt->Messages().isEmpty());
        const QList<int> sizes = {0, 1, 70 * 1024, 10, 200 * 1024, 65535, 65536, 3};
        int n = 0;
        for (int round = 0; round < 40; ++round) {
            for (int size : sizes) {
                const QVariant blob = size ? QVariant(QByteArray(size, char('a' + size % 26))) : QVariant();
                QVERIFY(ExecSQL("insert into big values (?, ?, ?, ?)",
                                {QStringLiteral("行%1").arg(size), blob, size, n++}));
            }
        }
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select a, b, c from big order by n"));
        QCOMPARE(rs.RecordCount(), 40 * sizes.size());
        for (int row = 0; row < rs.RecordCount(); ++row) {
            const int size = sizes[row % sizes.size()];
            QCOMPARE(rs.Text(row, 0), QStringLiteral("行%1").arg(size));
            QCOMPARE(rs.TypeAt(row, 1), size ? ResultSet::Type::Blob : ResultSet::Type::Null);
            QCOMPARE(rs.Blob(row, 1).size(), size);
            if (size)
                QCOMPARE(rs.Blob(row, 1).back(), char('a' + size % 26));
            QCOMPARE(rs.Integer(row, 2), size);
        }
    }

    void valuesAreBoundNeverSpliced() {
        const QString tricky = QStringLiteral("O'Brien' or '1'='1");
        QVERIFY(ExecSQL("INSERT INTO tb_Grade (Name) VALUES (?)", {tricky}));
        QVERIFY(Exists("tb_Grade", "Name", tricky));
        // Spliced into the text, this value would make the condition true for every row and Exists
        // would find one; bound, it is merely a name nobody has.
        QVERIFY(!Exists("tb_Grade", "Name", QStringLiteral("x' or '1'='1")));
        // Values are compared exactly: blanks count.
        QVERIFY(!Exists("tb_Grade", "Name", tricky + QLatin1Char(' ')));
        QVERIFY(Exists("select 1 from tb_Grade where Name = ?", {tricky}));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void execSqlAnswersWhetherRowsChanged() {
        QVERIFY(!ExecSQL("update tb_Grade set Name = 'x' where Id = -1"));
        QVERIFY(m_prompt->Messages().isEmpty()); // nothing changed is no error

        // Two statements in one call, as the text editor's save sends them.
        QVERIFY(ExecSQL(
            "update tb_Translate set Title = ? where id = 1; update tb_Translate set Title = ? where id = 2",
            {QStringLiteral("甲"), QStringLiteral("乙")}));
        QCOMPARE(Joined("select Title from tb_Translate order by id"), QStringLiteral("甲乙"));

        QVERIFY(!ExecSQL("update tb_NoSuchTable set a = 1"));
        QCOMPARE(m_prompt->Messages().size(), 1);
        const ScriptedPrompt::Shown shown = m_prompt->Messages().first();
        QCOMPARE(shown.kind, UiPrompt::Kind::Error);
        QCOMPARE(shown.caption, QStringLiteral("错误"));
        // The database's own words, as it says them.
        const QString detail = m_db->IsServer() ? QStringLiteral("relation \"tb_nosuchtable\" does not exist")
                                                : QStringLiteral("no such table: tb_NoSuchTable");
        QCOMPARE(shown.text, QStringLiteral("【方法】ExecSQL\n\n【详情】\n") + detail);
    }

    void getQueryFailureLeavesQueryClosed() {
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_User"));
        // rs still holds the rows of the query before, so this shows that a failure drops them
        // instead of leaving stale data to be read.
        QVERIFY(!GetQuery(rs, "select * from"));
        QVERIFY(!rs.IsOpen());
        QCOMPARE(rs.RecordCount(), 0);
        QVERIFY(m_prompt->OnlyMessage().startsWith(QStringLiteral("【方法】GetQuery\n\n【详情】\n")));
        m_prompt->Clear();
        QVERIFY(!Exists("select * from tb_Nothing"));
        QVERIFY(m_prompt->OnlyMessage().startsWith(QStringLiteral("【方法】GetQuery")));
    }

    void execSqlWithIdAnswersTheRowItInserted() {
        const QString insert = QStringLiteral("insert into tb_Term (Name) values (?)");
        const qint64 first = ExecSQLWithId(insert, {QStringLiteral("一")});
        QVERIFY(first > 0);

        // Another connection inserts in between; the answer is still our own row.
        SqlConnection other;
        SqlError error;
        QVERIFY2(other.Open(DatabaseSession::CurrentOptions(), &error), qPrintable(error.message));
        qint64 changes = 0;
        QVERIFY(other.Execute(insert, {QStringLiteral("二")}, &changes, &error));
        const qint64 third = ExecSQLWithId(insert, {QStringLiteral("三")});
        QCOMPARE(third, other.LastInsertRowId() + 1);
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select Name from tb_Term where ID = ?", {third}));
        QCOMPARE(rs.Text(0, 0), QStringLiteral("三"));

        // A row given its id answers that id.
        QCOMPARE(ExecSQLWithId("insert into tb_Translate (id, Title) values (7, ?)", {QStringLiteral("七")}),
                 7);

        QCOMPARE(ExecSQLWithId("insert into tb_Nothing (a) values (1)"), 0);
        QVERIFY(m_prompt->OnlyMessage().startsWith(QStringLiteral("【方法】ExecSQL")));
    }

    // Inside a transaction a statement that fails is undone alone: the transaction goes on and keeps the
    // rows before and after it (the imports rely on it).
    void failedStatementInATransactionIsUndoneAlone() {
        SqlError error;
        SqlConnection* connection = DatabaseSession::Connection(&error);
        QVERIFY(connection);
        qint64 changes = 0;
        QVERIFY(
            connection->Execute("create unique index idx_term_name on tb_Term (Name)", {}, &changes, &error));
        QVERIFY(connection->Execute(connection->Dialect().BeginWrite(), {}, &changes, &error));
        const QString insert = QStringLiteral("insert into tb_Term (Name) values (?)");
        QVERIFY(connection->Execute(insert, {QStringLiteral("冬令营")}, &changes, &error));
        QVERIFY(!connection->ExecuteRepeated(insert, {QStringLiteral("冬令营")}, &changes, &error));
        QVERIFY(error.IsDuplicateOf(QStringLiteral("Name")));
        QVERIFY(!connection->Execute("insert into tb_Nothing (a) values (1)", {}, &changes, &error));
        QVERIFY(connection->InTransaction());
        QVERIFY2(connection->ExecuteRepeated(insert, {QStringLiteral("夏令营")}, &changes, &error),
                 qPrintable(error.message));
        QVERIFY(connection->Execute("COMMIT", {}, &changes, &error));
        QVERIFY(!connection->InTransaction());
        QCOMPARE(Joined("select Name from tb_Term where Name like '%令营' order by Name desc"),
                 QStringLiteral("夏令营冬令营"));

        // A transaction the server gave up (a savepoint statement of the caller's own failed in it) is not
        // reported committed: nothing of it is stored.
        if (m_db->IsServer()) {
            QVERIFY(connection->Execute(connection->Dialect().BeginWrite(), {}, &changes, &error));
            QVERIFY(connection->Execute("insert into tb_Term (Name) values ('半途')", {}, &changes, &error));
            QVERIFY(!connection->Execute("RELEASE SAVEPOINT nothing_of_ours", {}, &changes, &error));
            QVERIFY(!connection->Execute("COMMIT", {}, &changes, &error));
            QVERIFY2(error.message.contains(QStringLiteral("撤销了整个事务")), qPrintable(error.message));
            QVERIFY(!connection->InTransaction());
            QVERIFY(!Exists("tb_Term", "Name", QStringLiteral("半途")));
        }
    }

    // A savepoint outside a transaction begins one (as SQLite's does, also on the server): released it
    // commits, rolled back to and released it leaves nothing.
    void savepointOutsideATransactionBeginsOne() {
        SqlError error;
        SqlConnection* connection = DatabaseSession::Connection(&error);
        qint64 changes = 0;
        QVERIFY2(connection->Execute("SAVEPOINT outer_one", {}, &changes, &error), qPrintable(error.message));
        QVERIFY(connection->InTransaction());
        QVERIFY(connection->Execute("insert into tb_Term (Name) values ('撤销')", {}, &changes, &error));
        QVERIFY(connection->Execute("ROLLBACK TO outer_one; RELEASE outer_one", {}, &changes, &error));
        QVERIFY(!connection->InTransaction());
        QVERIFY(connection->Execute("SAVEPOINT outer_one", {}, &changes, &error));
        QVERIFY(connection->Execute("insert into tb_Term (Name) values ('保留')", {}, &changes, &error));
        QVERIFY(connection->Execute("RELEASE SAVEPOINT outer_one", {}, &changes, &error));
        QVERIFY(!connection->InTransaction());
        DatabaseSession::CloseConnection();
        QVERIFY(!Exists("tb_Term", "Name", QStringLiteral("撤销")));
        QVERIFY(Exists("tb_Term", "Name", QStringLiteral("保留")));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // What a caller tells apart, in the same way on either kind: a value already stored (which column),
    // another refused row, a failure of the statement itself.
    void refusalsAreToldApart_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("rowRefused");
        QTest::addColumn<QString>("duplicateOf");
        QTest::newRow("receipt number taken")
            << "insert into tb_ReceiptMain (ReceiptNO) values ('A-1')" << true << "ReceiptNO";
        QTest::newRow("missing value")
            << "insert into tb_ReceiptMain (ReceiptNO) values (NULL)" << true << "";
        QTest::newRow("missing table") << "insert into tb_Nothing (ReceiptNO) values ('A-1')" << false << "";
        QTest::newRow("syntax") << "insert into tb_ReceiptMain ReceiptNO values ('A-1')" << false << "";
    }
    void refusalsAreToldApart() {
        QFETCH(QString, sql);
        QFETCH(bool, rowRefused);
        QFETCH(QString, duplicateOf);
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO) values ('A-1')"));
        SqlError error;
        SqlConnection* connection = DatabaseSession::Connection(&error);
        qint64 changes = 0;
        QVERIFY(!connection->Execute(sql, {}, &changes, &error));
        QCOMPARE(error.RefusesValues(), rowRefused);
        for (const char* column : {"ReceiptNO", "StudentName"})
            QCOMPARE(error.IsDuplicateOf(QString::fromLatin1(column)), duplicateOf == QLatin1String(column));
        QVERIFY(!error.IsConnectionLost());
    }

    // Results read the same from either kind: names as the schema declares them or as the statement writes
    // them, whatever the server keeps; whole numbers (counts, sums of whole numbers) as integers; names
    // quoted either way find their columns.
    void resultsReadTheSameOnEitherKind() {
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select * from tb_User"));
        QCOMPARE(rs.FieldNames(), (QStringList{"ID", "RealName", "Password", "Power", "Status"}));
        QVERIFY(GetQuery(rs,
                         "select [RealName], \"Power\" as RoleName, count(*) as Users, "
                         "coalesce(sum(cast(ID * 100 as bigint)), 0) as Hundreds, 2.5 as Half "
                         "from tb_User where \"Status\" = ? group by [RealName], \"Power\"",
                         {QStringLiteral("有效")}));
        QCOMPARE(rs.FieldNames(), (QStringList{"RealName", "RoleName", "Users", "Hundreds", "Half"}));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.Text(0, 0), QStringLiteral("超级管理员"));
        QCOMPARE(rs.TypeAt(0, 2), ResultSet::Type::Integer);
        QCOMPARE(rs.TypeAt(0, 3), ResultSet::Type::Integer);
        QCOMPARE(rs.Integer(0, 3), 100);
        QCOMPARE(rs.TypeAt(0, 4), ResultSet::Type::Real);
        QCOMPARE(rs.Text(0, 4), QStringLiteral("2.5"));
        // A "?" inside a text or a comment is no parameter; ":name" and "?" mix.
        QVERIFY(ExecSQLWithBlob("update tb_Translate set Logo = :Pic where id = ?", "Pic",
                                QByteArray("\x01", 1), {2}));
        QVERIFY(GetQuery(rs, "select '?' as q, Logo /* ? */ -- ?\n from tb_Translate where id = ?", {2}));
        QCOMPARE(rs.Text(0, 0), QStringLiteral("?"));
        QCOMPARE(rs.Blob(0, 1), QByteArray("\x01", 1));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // A statement kept prepared runs again and again with new values, reports a refused row and goes on,
    // holds no lock between calls, and is let go when the connection closes.
    void repeatedStatementStaysPrepared() {
        SqlError error;
        SqlConnection* connection = DatabaseSession::Connection(&error);
        QVERIFY(connection);
        const QString insert = QStringLiteral("insert into tb_Term (Name) values (?)");
        qint64 changes = 0;
        QVERIFY(
            connection->Execute("create unique index idx_term_name on tb_Term (Name)", {}, &changes, &error));
        for (const char* name : {"一", "二", "三"}) {
            QVERIFY2(connection->ExecuteRepeated(insert, {QString::fromUtf8(name)}, &changes, &error),
                     qPrintable(error.message));
            QCOMPARE(changes, 1);
        }
        QVERIFY(!connection->ExecuteRepeated(insert, {QStringLiteral("二")}, &changes, &error));
        QVERIFY2(error.message.contains(QStringLiteral("UNIQUE")), qPrintable(error.message));
        QCOMPARE(changes, 0);
        QVERIFY(!connection->ExecuteRepeated(insert, {}, &changes, &error));
        QVERIFY(connection->ExecuteRepeated(insert, {QStringLiteral("四")}, &changes, &error));
        QVERIFY(!connection->InTransaction());

        // Another connection may write at once: nothing is held between calls.
        SqlConnection other;
        QVERIFY(other.Open(DatabaseSession::CurrentOptions(), &error));
        QVERIFY(other.Execute("insert into tb_Term (Name) values ('五')", {}, &changes, &error));
        other.Close();
        const QString names = Joined("select Name from tb_Term order by ID");
        QVERIFY2(names.endsWith(QStringLiteral("一二三四五")), qPrintable(names));

        // Two statements in one text run as Execute runs them.
        QVERIFY(connection->ExecuteRepeated("insert into tb_Term (Name) values ('六'); "
                                            "insert into tb_Term (Name) values ('七')",
                                            {}, &changes, &error));
        QCOMPARE(changes, 2);
        DatabaseSession::CloseConnection();
        QVERIFY(Exists("select * from tb_Term where Name = '七'"));
    }

    void execSqlWithBlobStoresBytesInEveryRow() {
        const QByteArray jpeg("\xff\xd8\xff\xe0 picture \x00 bytes", 21);
        QVERIFY(ExecSQLWithBlob("update tb_Translate set Logo=:Logo", "Logo", jpeg));
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select Logo from tb_Translate order by id"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.Blob(0, 0), jpeg);
        QCOMPARE(rs.Blob(1, 0), jpeg);

        // A blank parameter name, empty bytes and an update that matches no row all answer false
        // without a message.
        QVERIFY(!ExecSQLWithBlob("update tb_Translate set Logo=:Logo", "  ", jpeg));
        QVERIFY(!ExecSQLWithBlob("update tb_Translate set Logo=:Logo", "Logo", QByteArray()));
        QVERIFY(!ExecSQLWithBlob("update tb_Translate set Logo=:Logo where id = 99", "Logo", jpeg));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void longInListsGoInChunks() {
        QStringList names;
        for (int i = 0; i < 2500; ++i)
            names << QStringLiteral("班%1").arg(i);
        for (const QString& name : names)
            QVERIFY(ExecSQL("insert into tb_Payee (Name) values (?)", {name}));
        const QList<QStringList> chunks = ChunkValues(names);
        // 2500 names with 502 in the last chunk leave 1998 for the first two, 999 each when filled
        // evenly.
        QCOMPARE(chunks.size(), 3);
        QCOMPARE(chunks.last().size(), 502);
        qint64 found = 0;
        for (const QStringList& chunk : chunks) {
            ResultSet rs;
            SqlParams params(chunk.cbegin(), chunk.cend());
            QVERIFY(GetQuery(
                rs, "select count(*) from tb_Payee where Name in (" + Placeholders(chunk.size()) + ")",
                params));
            found += rs.Integer(0, 0);
        }
        // The names are all different, so the counts add up to 2500 only if no chunk lost or
        // repeated a name.
        QCOMPARE(found, 2500);
        QCOMPARE(QuoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    }

    // Files that cannot be used and locks held by another program: tests/faults/tst_faultdatabase.cpp.

    // DBKind names the kind in any letter case (empty: the file); any other text leaves the program without
    // a database, rather than on the file while the office works on its server, and the start-up leaves
    // every database alone.
    void kindSettingIsReadStrictly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::newRow("as written") << KindText(TestKind()) << true;
        QTest::newRow("other letter case") << KindText(TestKind()).toUpper() << true;
        QTest::newRow("misspelt") << (TestOnServer() ? "Postgres" : "SQLite3") << false;
    }
    void kindSettingIsReadStrictly() {
        QFETCH(QString, text);
        QFETCH(bool, known);
        QVERIFY(WriteSetting(Setting::DBKind, text));
        DatabaseSession::LoadSettings();
        const QByteArray file = FileDigest(m_db->DatabasePath());
        ResultSet rs;
        QCOMPARE(GetQuery(rs, "select * from tb_User"), known);
        QCOMPARE(StartUp::PrepareDatabase(StartUp::Moment::BeforeLogin),
                 known ? StartUp::DatabaseState::Ready : StartUp::DatabaseState::NotRead);
        QCOMPARE(FileDigest(m_db->DatabasePath()), file);
        if (!known)
            QVERIFY2(m_prompt->OnlyMessage().contains(QStringLiteral("DBKind 的值“%1”不对").arg(text)),
                     qPrintable(m_prompt->OnlyMessage()));
        m_prompt->Clear();
        QVERIFY(WriteSetting(Setting::DBKind, KindText(TestKind())));
        DatabaseSession::LoadSettings();
        QVERIFY(Exists("tb_User", "RealName", QStringLiteral("超级管理员")));
    }

    // The session follows the server settings and the kind at the next call; no message ever holds more
    // than the address (the password stays in the password file).
    void connectionFollowsServerSettings() {
        if (!m_db->IsServer())
            QSKIP("the server settings: the _pg run");
        QVERIFY(TestConnection());
        const ServerAddress server = DatabaseSession::Server();
        ServerAddress wrong = server;
        wrong.database = QStringLiteral("receiptdesk_nowhere");
        DatabaseSession::SetServer(wrong);
        QString reason;
        QVERIFY(!TestConnection(&reason));
        QVERIFY2(reason.contains(QStringLiteral("无法连接数据库服务器")) &&
                     reason.contains("receiptdesk_nowhere"),
                 qPrintable(reason));
        QFile passwords(qEnvironmentVariable("PGPASSFILE"));
        if (passwords.open(QIODevice::ReadOnly)) {
            const QString secret = QString::fromUtf8(passwords.readAll()).trimmed().section(u':', 4);
            QVERIFY(!secret.isEmpty() && !reason.contains(secret));
        }
        DatabaseSession::SetServer(server);
        // Settings not saved yet are tried on a connection of their own.
        SqlConnection::Options untried = DatabaseSession::ServerOptions();
        QVERIFY(TestConnection(untried));
        untried.server = wrong;
        QVERIFY(!TestConnection(untried, &reason));
        QVERIFY(reason.contains("receiptdesk_nowhere"));
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select 1"));
        DatabaseSession::SetKind(DatabaseKind::SQLite); // this folder holds no file
        QVERIFY(!GetQuery(rs, "select 1"));
        QVERIFY(m_prompt->OnlyMessage().contains(QStringLiteral("找不到数据库文件")));
        m_prompt->Clear();
        DatabaseSession::SetKind(DatabaseKind::PostgreSQL);
        QVERIFY(Exists("tb_User", "RealName", QStringLiteral("超级管理员")));
    }

    // A connection the server closed while it was idle (a restart) is found before anything is sent, and the
    // call goes through on a new one. One that breaks in the middle of a transaction is told as such and
    // keeps nothing of the transaction; until the transaction is ended its further statements fail alike
    // (none of them goes to a new connection without the transaction), and after that the next call works
    // again.
    void lostConnectionIsToldAndTheNextCallReconnects() {
        if (!m_db->IsServer())
            QSKIP("a server connection: the _pg run");
        const auto terminateSession = [] {
            ResultSet rs;
            if (!GetQuery(rs, "select pg_backend_pid()"))
                return false;
            const qint64 pid = rs.Integer(0, 0);
            SqlConnection other;
            SqlError error;
            if (!other.Open(DatabaseSession::ServerOptions(), &error))
                return false;
            ResultSet ended;
            if (!other.Query("select pg_terminate_backend(?)", {pid}, &ended, &error))
                return false;
            for (int i = 0; i < 500; ++i) {
                if (other.QueryValue(
                        QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) ==
                    QLatin1String("0"))
                    return true;
                QTest::qWait(10);
            }
            return false;
        };

        QVERIFY(terminateSession());
        QVERIFY2(ExecSQL("insert into tb_Term (Name) values ('重启之后')"),
                 qPrintable(m_prompt->Messages().value(0).text));
        QVERIFY(m_prompt->Messages().isEmpty());

        SqlError error;
        SqlConnection* connection = DatabaseSession::Connection(&error);
        qint64 changes = 0;
        QVERIFY(connection->Execute(connection->Dialect().BeginWrite(), {}, &changes, &error));
        QVERIFY(connection->Execute("insert into tb_Term (Name) values ('断线之前')", {}, &changes, &error));
        QVERIFY(terminateSession());
        QVERIFY(!connection->Execute("insert into tb_Term (Name) values ('断线之后')", {}, &changes, &error));
        QVERIFY(error.IsConnectionLost());
        QVERIFY2(error.message.startsWith(QStringLiteral("与数据库服务器的连接已断开")),
                 qPrintable(error.message));
        QVERIFY(connection->InTransaction());
        QVERIFY(!ExecSQL("insert into tb_Term (Name) values ('断线之后')"));
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Error), 1);
        QVERIFY(m_prompt->OnlyMessage().contains(QStringLiteral("这次的改动没有保存")));
        m_prompt->Clear();
        QVERIFY(!connection->Execute("COMMIT", {}, &changes, &error));
        QVERIFY(error.IsConnectionLost());
        QVERIFY(!connection->InTransaction());

        QVERIFY(Exists("tb_Term", "Name", QStringLiteral("重启之后")));
        QVERIFY(!Exists("tb_Term", "Name", QStringLiteral("断线之前")));
        QVERIFY(!Exists("tb_Term", "Name", QStringLiteral("断线之后")));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Backups, the restore and the check are the file's: on a server database they say so and change
    // nothing, and no automatic backup is due.
    void fileBackupsDoNotApplyToAServer() {
        if (!m_db->IsServer())
            QSKIP("a server database: the _pg run (the file's backups: tst_databasebackup)");
        QVERIFY(WriteSetting(Setting::BackupOnStart, true));
        QVERIFY(!DatabaseBackup::StartBackupDue());
        const QString target = m_db->DataPath("Data/Backup/manual.dll");
        const DatabaseBackup::Result made = DatabaseBackup::Make(target);
        QVERIFY(!made.ok);
        QVERIFY2(made.error.contains(DatabaseBackup::ServerDatabaseText()), qPrintable(made.error));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(DatabaseBackup::Check().error, DatabaseBackup::ServerDatabaseText());
        QFile other(m_db->DataPath("other.dll"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("SQLite format 3");
        other.close();
        const DatabaseBackup::Result restored = DatabaseRestore::Restore(other.fileName());
        QVERIFY(!restored.ok);
        QVERIFY2(restored.error.contains(DatabaseBackup::ServerDatabaseText()), qPrintable(restored.error));
        QVERIFY(Exists("tb_User", "RealName", QStringLiteral("超级管理员")));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // The developer console may look and change rows on the server, but not change how the connection
    // works, read or write the server's files or reach other sessions.
    void consoleOnTheServerOnlyLooksAndChangesRows_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("select") << "select * from tb_User" << true;
        QTest::newRow("update") << "update tb_Grade set Name = Name where Id = -1" << true;
        QTest::newRow("set") << "SET lock_timeout = 0" << false;
        QTest::newRow("set after a select") << "select 1; set search_path = nowhere" << false;
        QTest::newRow("reset") << "reset all" << false;
        QTest::newRow("set_config") << "select set_config('search_path', 'nowhere', false)" << false;
        QTest::newRow("copy") << "COPY tb_User TO STDOUT" << false;
        QTest::newRow("read a file") << "select pg_read_file('/etc/passwd')" << false;
        QTest::newRow("extension") << "create extension dblink" << false;
        QTest::newRow("function") << "create function f() returns int language sql as 'select 1'" << false;
        QTest::newRow("other sessions") << "select pg_terminate_backend(1)" << false;
    }
    void consoleOnTheServerOnlyLooksAndChangesRows() {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        if (!m_db->IsServer())
            QSKIP("the server's console guard: the _pg run (the file's: tst_faultdatabase)");
        ResultSet rows;
        qint64 changes = 0;
        QCOMPARE(ExecConsoleSQL(sql, &rows, &changes), allowed);
        if (!allowed)
            QVERIFY2(m_prompt->OnlyMessage().contains(QStringLiteral("开发者控制台不执行这条语句")),
                     qPrintable(m_prompt->OnlyMessage()));
        m_prompt->Clear();
        SqlError error;
        QVERIFY(DatabaseSession::Connection(&error)->ChangedSettings().isEmpty());
        QVERIFY(Exists("tb_User", "RealName", QStringLiteral("超级管理员")));
    }

    void connectionFollowsKeySettingsAndProgramFolder() {
        if (m_db->IsServer())
            QSKIP("the cipher key and the program folder belong to the file");
        QVERIFY(TestConnection());
        DatabaseSession::SetCipherKeyFlag(true); // the file does have a key
        QVERIFY(!TestConnection());
        DatabaseSession::SetCipherKeyFlag(false);
        QVERIFY(TestConnection());
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select 1"));
        DatabaseSession::SetKey(QStringLiteral("another key"));
        QVERIFY(!GetQuery(rs, "select 1")); // the next call already uses the new key
        DatabaseSession::SetKey(kKey);

        // The database is found in the program folder whatever the current directory.
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        DatabaseSession::CloseConnection();
        const bool found = Exists("tb_User", "RealName", QStringLiteral("超级管理员"));
        QDir::setCurrent(cwd);
        QVERIFY(found);
    }

    void onlySqlcipherIsLoaded() {
        QVERIFY(!SqlConnection::CipherVersion().isEmpty());
        // Linux lists here each file mapped into the process, so libraries pulled in indirectly or
        // as plugins show up too.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray text = maps.readAll();
        QVERIFY(text.contains("libsqlcipher"));
        QVERIFY2(!text.contains("libsqlite3"), "the plain SQLite library must never be loaded");
        QVERIFY(!text.contains("qsqlite"));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// Needs no display, as only a core application is created. The .moc include is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDatabaseAccess)
#include "tst_database.moc"
