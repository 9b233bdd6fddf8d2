// The database server goes away in the middle of a save: stopped by its administrator, or the session ended
// from outside (what a restart or a pulled cable does to a workstation). The suite starts a test server of
// its own (scripts/pg-test-cluster.sh), so that stopping it disturbs no other test.

#include "app/MainFrm.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "support/OtherConnection.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/LookupComboBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Runs the test-cluster script; its output, nothing when it failed.
std::optional<QString> Cluster(const QStringList& arguments) {
    QProcess script;
    script.start(QStringLiteral(PG_TEST_CLUSTER_SCRIPT), arguments);
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(script.readAllStandardOutput());
}

QString Stored(const QString& sql) {
    ResultSet rs;
    return GetQuery(rs, sql) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("<none>");
}

} // namespace

class TestServerLoss : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const std::optional<QString> started = Cluster({QStringLiteral("start")});
        if (!started) {
            if (qEnvironmentVariableIsSet("RECEIPTDESK_TEST_PG_REQUIRED"))
                QFAIL("the test server of this suite did not start (scripts/pg-test-cluster.sh start)");
            QSKIP("no PostgreSQL server can be started here (scripts/install-deps.sh --tests installs it)");
        }
        for (const QString& line : started->split(u'\n', Qt::SkipEmptyParts)) {
            const QString name = line.section(u'=', 0, 0);
            const QString value = line.section(u'=', 1);
            qputenv(name.toUtf8().constData(), value.toUtf8());
            if (name == QLatin1String("RECEIPTDESK_TEST_PG_DIR"))
                m_cluster = value;
        }
        QVERIFY(!m_cluster.isEmpty());
    }
    void cleanupTestCase() {
        if (!m_cluster.isEmpty())
            Cluster({QStringLiteral("stop"), m_cluster});
    }
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
        QVERIFY(m_session->Database().IsServer());
    }
    void cleanup() {
        // A case that failed halfway leaves the server running for the next.
        Cluster({QStringLiteral("resume"), m_cluster});
        m_session.reset();
    }

    // The clerk presses 仅保存 while another program holds the receipt number unsaved (an import), so that
    // the save waits inside its transaction; then the server goes. The clerk is told that the connection
    // broke and nothing was saved; nothing of the receipt is stored, the number not taken; while the server
    // is away every action says so; once it is back the next save stores the receipt.
    void aSaveInterruptedByTheServerGoingStoresNothing_data() {
        QTest::addColumn<bool>("serverStopped");
        QTest::newRow("server stopped") << true;
        QTest::newRow("session ended by the server") << false;
    }
    void aSaveInterruptedByTheServerGoingStoresNothing() {
        QFETCH(bool, serverStopped);
        TfrmMain main;
        main.resize(1200, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.PageControl1->setCurrentIndex(1);
        TfrmEdit& editor = *main.Editor();
        TfrmList& list = *main.List();
        const QString number = editor.lblReceiptNo->text();
        QVERIFY(!number.isEmpty());
        const QString counter = Stored("select CurrNum from tb_ReceiptNO");
        editor.cbbStudentName->SetText(QStringLiteral("小明"));
        editor.edtItem[0]->setText(QStringLiteral("1000"));

        // The other program: an insert of the number, not committed, until the save waits for it.
        const QString cluster = m_cluster;
        OtherConnection other(
            DatabaseSession::ServerOptions(),
            [&](SqlConnection& db) {
                const QString begun = OtherConnection::Execute(db, "BEGIN");
                return begun.isEmpty()
                           ? OtherConnection::Execute(
                                 db,
                                 "insert into tb_ReceiptMain (ReceiptNO, StudentName) values (?, '导入中')",
                                 {number})
                           : begun;
            },
            [&](SqlConnection& db) {
                QString waiting;
                for (int i = 0; i < 400 && waiting.isEmpty(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    waiting =
                        db.QueryValue("select pid from pg_stat_activity where datname = current_database() "
                                      "and pid <> pg_backend_pid() and wait_event_type = 'Lock'");
                }
                if (waiting.isEmpty())
                    return QStringLiteral("the save did not wait");
                if (serverStopped)
                    return Cluster({QStringLiteral("pause"), cluster})
                               ? QString()
                               : QStringLiteral("the server did not stop");
                const QString ended =
                    OtherConnection::Execute(db, "select pg_terminate_backend(?)", {waiting.toLongLong()});
                return ended.isEmpty() ? OtherConnection::Execute(db, "ROLLBACK") : ended;
            });
        const QString holdError = other.WaitBegun();
        if (holdError.isEmpty())
            QTest::mouseClick(editor.btnSave, Qt::LeftButton);
        const QString otherError = other.Join();
        QVERIFY2(holdError.isEmpty(), qPrintable(holdError));
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));

        const QList<ScriptedPrompt::Shown> told = m_session->Prompt().Messages();
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[0].text.contains(QStringLiteral("与数据库服务器的连接已断开，这次的改动没有保存")),
                 qPrintable(told[0].text));
        QCOMPARE(told[1].text, QStringLiteral("保存失败"));
        QVERIFY(!editor.SaveSucceeded());
        QCOMPARE(editor.cbbStudentName->Text(), QStringLiteral("小明")); // the sheet as typed

        if (serverStopped) {
            // While the server is away, each action says that it cannot be reached, and stores nothing.
            m_session->Prompt().Clear();
            QTest::mouseClick(list.btnRefresh, Qt::LeftButton);
            QCOMPARE(m_session->Prompt().Messages().size(), 1);
            QVERIFY2(m_session->Prompt().Messages()[0].text.contains(QStringLiteral("无法连接数据库服务器")),
                     qPrintable(m_session->Prompt().Messages()[0].text));
            m_session->Prompt().Clear();
            QTest::mouseClick(editor.btnSave, Qt::LeftButton);
            QCOMPARE(m_session->Prompt().Messages().size(), 2);
            QVERIFY(m_session->Prompt().Messages()[0].text.contains(QStringLiteral("无法连接数据库服务器")));
            QVERIFY(Cluster({QStringLiteral("resume"), m_cluster}));
        }
        // Back: nothing of the receipt was stored, and the number is still free.
        m_session->Prompt().Clear();
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("0"));
        QCOMPARE(Stored("select count(*) from tb_Student"), QStringLiteral("0"));
        QCOMPARE(Stored("select CurrNum from tb_ReceiptNO"), counter);
        QVERIFY(m_session->Prompt().Messages().isEmpty());

        QTest::mouseClick(editor.btnSave, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("保存成功"));
        QCOMPARE(editor.SavedReceiptNo(), number);
        QCOMPARE(Stored("select StudentName from tb_ReceiptMain"), QStringLiteral("小明"));
        QCOMPARE(list.tvList->Model()->ShownRecords().size(), 1);
    }

private:
    QString m_cluster;
    std::unique_ptr<TestSession> m_session;
};

QTEST_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
