// receiptdesk --copy-to-server: an office's database file moved to an empty server database, run as the
// program it is.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

ProgramRun Copy(const QString& folder, const QStringList& more = {}) {
    return RunProgram(QStringLiteral(RECEIPTDESK_PATH),
                      QStringList{QStringLiteral("--copy-to-server"), QStringLiteral("--data"), folder} +
                          more,
                      QStringLiteral("offscreen"));
}

// Runs sql on the file through the program's connection (a PRAGMA too, which changes no row).
bool OnFile(const QString& sql) {
    SqlError error;
    SqlConnection* file = DatabaseSession::Connection(&error);
    qint64 changes = 0;
    return file && file->Execute(sql, {}, &changes, &error);
}

QString Explained(const ProgramRun& run) {
    return QStringLiteral("exit %1\n%2\n%3").arg(run.exitCode).arg(run.out, run.err);
}

// Every row of table as the database holds it, one text per row, cells in the order of columns (found by
// name), each with its kind, sorted: what must be the same on both sides, value for value.
QStringList Rows(SqlConnection& db, const QString& table, const QStringList& columns) {
    ResultSet rs;
    SqlError error;
    if (!db.Query(QStringLiteral("select * from %1").arg(table), {}, &rs, &error))
        return {QStringLiteral("<error> ") + error.message};
    QStringList rows;
    rows.reserve(rs.RecordCount());
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& column : columns) {
            const int f = rs.FieldIndex(column);
            switch (rs.TypeAt(r, f)) {
            case ResultSet::Type::Null:
                cells << QStringLiteral("null");
                break;
            case ResultSet::Type::Integer:
                cells << QStringLiteral("i:%1").arg(rs.Integer(r, f));
                break;
            case ResultSet::Type::Real:
                cells << QStringLiteral("r:") + QString::number(rs.Real(r, f), 'g', 17);
                break;
            case ResultSet::Type::Text:
                cells << QStringLiteral("t:") + rs.Text(r, f);
                break;
            case ResultSet::Type::Blob:
                cells << QStringLiteral("b:") + QString::fromLatin1(rs.Blob(r, f).toHex());
                break;
            }
        }
        rows << cells.join(u'|');
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TestServerCopy : public QObject {
    Q_OBJECT

private slots:
    // An empty server database, named by the settings of the folder (DBKind says PostgreSQL there), and the
    // office's file beside it in Data/.
    void init() {
        m_db = std::make_unique<TestDatabase>(TestDatabase::Setup::Empty);
        QVERIFY_TEST_DATABASE(*m_db);
        m_prompt = std::make_unique<ScriptedPrompt>();
        const DatabaseSetup::InitResult file = DatabaseSetup::InitDataFolder();
        QVERIFY2(file.ok, qPrintable(file.message));
        m_file = DatabaseSession::FileOptions();
        m_server = DatabaseSession::ServerOptions();
        DatabaseSession::SetKind(
            DatabaseKind::SQLite); // the test fills the file through the program's routines
    }
    void cleanup() {
        DatabaseSession::CloseConnection();
        m_prompt.reset();
        m_db.reset();
    }

    // A file of 10,000 receipts (and amounts that round on a half fen, texts with quotes, nulls, a picture)
    // arrives on the server value for value, in every table; the file's bytes are as they were; the server's
    // row ids go on after the copied ones; a second copy is refused.
    void aFileOfTenThousandReceiptsArrivesValueForValue() {
        QString insert;
        int columns = 0;
        const std::vector<QList<QVariant>> receipts = Bench::MakeReceiptInserts(10000, &insert, &columns);
        QCOMPARE(int(receipts.size()), 10000);
        SqlError error;
        SqlConnection* file = DatabaseSession::Connection(&error);
        QVERIFY2(file, qPrintable(error.message));
        qint64 changes = 0;
        QVERIFY(file->Execute("BEGIN", {}, &changes, &error));
        for (const QList<QVariant>& values : receipts)
            QVERIFY2(file->ExecuteRepeated(insert, values, &changes, &error), qPrintable(error.message));
        QVERIFY(file->Execute("COMMIT", {}, &changes, &error));
        QVERIFY(
            ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName, Item1, Item2, Total, ChargeBegin) "
                    "values ('X-1', 'O''Brien \"小明\"', 0.125, 2.675, -12.345, null)"));
        QVERIFY(ExecSQL(
            "insert into tb_Student (Grade, StudentName, Address) values ('小一班', '王''五', null)"));
        QVERIFY(ExecSQLWithBlob("update tb_Translate set Logo = :Logo", "Logo",
                                QByteArray("\x89PNG\0\x01\xff", 7)));
        QVERIFY(ExecSQL(
            "delete from tb_ReceiptMain where ReceiptNO = (select min(ReceiptNO) from tb_ReceiptMain)"));
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(m_db->DatabasePath());

        const ProgramRun copied = Copy(m_db->Path());
        QVERIFY2(copied.exitCode == 0, qPrintable(Explained(copied)));
        QVERIFY2(copied.out.contains(QStringLiteral("正在复制 tb_ReceiptMain（10,000 行）…")),
                 qPrintable(copied.out));
        QVERIFY2(copied.out.contains(QStringLiteral("tb_ReceiptMain：10,000 行，13 个金额列的合计相符")),
                 qPrintable(copied.out));
        QCOMPARE(FileDigest(m_db->DatabasePath()), before);

        SqlConnection fileSide;
        SqlConnection serverSide;
        QVERIFY(fileSide.Open(m_file, &error));
        QVERIFY2(serverSide.Open(m_server, &error), qPrintable(error.message));
        QStringList tables;
        QVERIFY(fileSide.TableNames(&tables, &error));
        QVERIFY(tables.contains("tb_ReceiptMain"));
        for (const QString& table : tables) {
            QList<SqlConnection::ColumnInfo> info;
            QVERIFY(fileSide.Columns(table, &info, &error));
            QStringList names;
            for (const SqlConnection::ColumnInfo& column : info)
                names << column.name;
            const QStringList inFile = Rows(fileSide, table, names);
            const QStringList onServer = Rows(serverSide, table, names);
            QCOMPARE(onServer.size(), inFile.size());
            for (qsizetype r = 0; r < inFile.size(); ++r)
                QVERIFY2(onServer[r] == inFile[r], qPrintable(table + ": " + inFile[r] + "\n" + onServer[r]));
        }
        QCOMPARE(serverSide.QueryValue(serverSide.Dialect().SchemaVersionSql()),
                 QString::number(DatabaseSetup::SchemaVersion()));
        // The next receipt stored on the server gets an id after every copied one.
        const QString largest = serverSide.QueryValue("select max(Id) from tb_ReceiptMain");
        QVERIFY(serverSide.Execute("insert into tb_ReceiptMain (ReceiptNO) values ('after')", {}, &changes,
                                   &error));
        QCOMPARE(serverSide.LastInsertRowId(), largest.toLongLong() + 1);

        const ProgramRun again = Copy(m_db->Path());
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("已有本程序的数据表")), qPrintable(again.err));
        QCOMPARE(serverSide.QueryValue("select count(*) from tb_ReceiptMain"), QStringLiteral("10001"));
    }

    // What the copy refuses changes nothing on the server and nothing in the file.
    void refusalsChangeNothing_data() {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("told");
        QTest::newRow("a value the server cannot take")
            << "insert into tb_ReceiptMain (ReceiptNO, Item3) values ('bad', 'about 30')"
            << "数据库服务器拒绝了数据表 tb_ReceiptMain 的数据（第 1 行起）";
        QTest::newRow("a file of an older version") << "PRAGMA user_version = 1"
                                                    << "数据库文件是旧版本的（版本 1";
        QTest::newRow("a program still works on the file") << "open"
                                                           << "数据库文件正被本程序使用";
        QTest::newRow("the server database holds the program's tables") << "init-server"
                                                                        << "已有本程序的数据表";
    }
    void refusalsChangeNothing() {
        QFETCH(QString, prepare);
        QFETCH(QString, told);
        SqlError error;
        if (prepare == QLatin1String("init-server")) {
            QVERIFY(DatabaseSetup::InitServer(m_server).ok);
        } else if (prepare != QLatin1String("open")) {
            QVERIFY(OnFile(prepare));
            DatabaseSession::CloseConnection();
        }
        QVERIFY(DatabaseSession::Connection(&error)); // "open": this process holds the file open meanwhile
        if (prepare != QLatin1String("open"))
            DatabaseSession::CloseConnection();
        SqlConnection serverSide;
        QVERIFY(serverSide.Open(m_server, &error));
        QStringList tablesBefore;
        QVERIFY(serverSide.TableNames(&tablesBefore, &error));
        const QByteArray before = FileDigest(m_db->DatabasePath());

        const ProgramRun refused = Copy(m_db->Path());
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.startsWith(QStringLiteral("复制失败：")) && refused.err.contains(told),
                 qPrintable(Explained(refused)));
        QVERIFY(
            refused.err.contains(QStringLiteral("数据库服务器上的数据库没有任何改动，数据库文件保持原样。")));
        QStringList tablesAfter;
        QVERIFY(serverSide.TableNames(&tablesAfter, &error));
        QCOMPARE(tablesAfter, tablesBefore);
        QCOMPARE(FileDigest(m_db->DatabasePath()), before);
    }

    // A table made in the file with the developer console is copied too, its row ids going on after it.
    void aTableOfTheOfficesOwnIsCopiedToo() {
        QVERIFY(OnFile("create table tb_Notes (Id INTEGER PRIMARY KEY, Note TEXT, Amount REAL)"));
        QVERIFY(
            ExecSQL("insert into tb_Notes (Id, Note, Amount) values (7, '旧账', 12.5), (9, null, 0.005)"));
        DatabaseSession::CloseConnection();
        const ProgramRun copied = Copy(m_db->Path());
        QVERIFY2(copied.exitCode == 0, qPrintable(Explained(copied)));
        QVERIFY(copied.out.contains(QStringLiteral("tb_Notes：2 行，1 个金额列的合计相符")));
        SqlConnection serverSide;
        SqlError error;
        QVERIFY(serverSide.Open(m_server, &error));
        QCOMPARE(Rows(serverSide, "tb_Notes", {"Id", "Note", "Amount"}),
                 QStringList({"i:7|t:旧账|r:12.5", "i:9|null|r:0.0050000000000000001"}));
        qint64 changes = 0;
        QVERIFY(serverSide.Execute("insert into tb_Notes (Note) values ('新')", {}, &changes, &error));
        QCOMPARE(serverSide.QueryValue("select Id from tb_Notes where Note = '新'"), QStringLiteral("10"));
    }

    void aWrongCommandLineIsRefused() {
        const ProgramRun wrong = Copy(m_db->Path(), {QStringLiteral("extra")});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(wrong.err.contains(QStringLiteral("用法：receiptdesk --copy-to-server [--data 程序文件夹]")));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    SqlConnection::Options m_file;
    SqlConnection::Options m_server;
};

QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
