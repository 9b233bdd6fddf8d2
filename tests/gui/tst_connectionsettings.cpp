// "连接设置" as a clerk works it: from the login dialog, values typed, "测试连接" against the test server and
// against wrong values, "保存" into the settings file and the password into the password file.

#include "app/ConnectionSettingsFrm.h"
#include "app/CurrentUser.h"
#include "app/LoginFrm.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ClerkActions;

namespace {

void Retype(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    TypeText(box, text);
}

// The clerk picks 网络版 (or 单机版) in the kind box with the arrow keys and types the server's values.
void TypeServer(TfrmConnectionSettings& window, const ServerAddress& server) {
    window.cbbKind->setFocus();
    QTest::keyClick(window.cbbKind, Qt::Key_Down);
    Retype(window.edtHost, server.host);
    Retype(window.spnPort, QString::number(server.port));
    Retype(window.edtDatabase, server.database);
    Retype(window.edtUser, server.user);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestConnectionSettings : public QObject {
    Q_OBJECT

private slots:
    // A workstation on its file (a database on the test server waits for it), and a password file of its
    // own holding the test role's line.
    void init() {
        m_session = std::make_unique<TestSession>(TUser());
        QVERIFY_TEST_DATABASE(*m_session);
        m_db = &m_session->Database();
        m_prompt = &m_session->Prompt();
        m_server = m_db->Server();
        QVERIFY(DatabaseSetup::InitDataFolder().ok);
        QVERIFY(WriteSetting(Setting::DBKind, QStringLiteral("SQLite")));
        for (const TextSetting* key : {&Setting::PgHost, &Setting::PgDatabase, &Setting::PgUser})
            QVERIFY(DeleteSetting(*key));
        QVERIFY(DeleteSetting(Setting::PgPort));
        DatabaseSession::LoadSettings();
        m_clusterPassFile = qEnvironmentVariable("PGPASSFILE");
        const QByteArray line = FileBytes(m_clusterPassFile).trimmed();
        m_password = QString::fromUtf8(line.mid(line.lastIndexOf(':') + 1));
        QVERIFY(!m_password.isEmpty());
        m_passFile = m_db->DataPath("home/.pgpass");
        QVERIFY(QDir().mkpath(m_db->DataPath("home")));
        QVERIFY(WriteFileBytes(m_passFile, line + '\n'));
        QVERIFY(QFile::setPermissions(m_passFile, QFile::ReadOwner | QFile::WriteOwner));
        qputenv("PGPASSFILE", m_passFile.toUtf8());
        m_config = m_db->DataPath("Data/Config.ini");
    }
    void cleanup() {
        qputenv("PGPASSFILE", m_clusterPassFile.toUtf8());
        m_session.reset();
    }

    // 测试连接 tries what is typed, as typed, and saves nothing: the test server, a port where no server
    // listens, a wrong password typed for the test, and the file.
    void typedValuesAreTestedBeforeAnythingIsSaved_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("port"); // 0: the test server's
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("told");
        QTest::newRow("the test server") << true << 0 << "" << true << "";
        QTest::newRow("no server at that port") << true << 1 << "" << false << "无法连接数据库服务器";
        QTest::newRow("a wrong password")
            << true << 0 << "wrong" << false << "password authentication failed";
        QTest::newRow("the file") << false << 0 << "" << true << "";
    }
    void typedValuesAreTestedBeforeAnythingIsSaved() {
        QFETCH(bool, server);
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(bool, connects);
        QFETCH(QString, told);
        const QByteArray settings = FileBytes(m_config);
        TfrmConnectionSettings window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.cbbKind->currentIndex(), 0);
        QVERIFY(!window.edtHost->isEnabled());
        ServerAddress typed = m_server;
        if (port != 0)
            typed.port = port;
        if (server) {
            TypeServer(window, typed);
            QVERIFY(window.edtHost->isEnabled());
            TypeText(window.edtPassword, password);
        }
        QTest::mouseClick(window.btnTest, Qt::LeftButton);
        const QString answer = m_prompt->OnlyMessage();
        const QString what = server ? QStringLiteral("网络版 ") + typed.Where() : QStringLiteral("单机版");
        if (connects) {
            QCOMPARE(answer, QStringLiteral("连接成功：") + what);
        } else {
            QVERIFY2(answer.startsWith(QStringLiteral("连接失败：") + what + u'\n') && answer.contains(told),
                     qPrintable(answer));
            QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Error);
        }
        QCOMPARE(FileBytes(m_config), settings);
        QCOMPARE(DatabaseSession::Kind(), DatabaseKind::SQLite);
    }

    // 保存 writes the four settings and the kind; the password typed goes, when the clerk agrees, into the
    // password file (only its owner may read it), never into the settings file.
    void savingWritesTheSettingsAndThePasswordFile() {
        // Another login's line, and a line for any login that libpq would take before one added at the end.
        QVERIFY(WriteFileBytes(m_passFile, "# the office's logins\n*:*:*:someone:other\n*:*:*:*:stale\n"));
        TfrmConnectionSettings window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TypeServer(window, m_server);
        QTest::mouseClick(window.btnTest, Qt::LeftButton);
        QVERIFY2(m_prompt->OnlyMessage().contains(QStringLiteral("password authentication failed")),
                 qPrintable(m_prompt->OnlyMessage()));
        m_prompt->Clear();
        TypeText(window.edtPassword, m_password);
        m_prompt->AnswerNextQuestion(true);
        QTest::keyClick(window.edtPassword, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(m_prompt->Messages().size(), 2);
        QVERIFY(m_prompt->Messages()[0].text.startsWith(QStringLiteral("把输入的密码写入口令文件 ") +
                                                        m_passFile));
        QCOMPARE(m_prompt->Messages()[1].text, QStringLiteral("连接设置已保存：网络版 ") + m_server.Where());

        const QString config = QString::fromUtf8(FileBytes(m_config));
        for (const QString& line :
             {QStringLiteral("DBKind=PostgreSQL"), QStringLiteral("PgHost=") + m_server.host,
              QStringLiteral("PgPort=%1").arg(m_server.port),
              QStringLiteral("PgDatabase=") + m_server.database, QStringLiteral("PgUser=") + m_server.user})
            QVERIFY2(config.contains(line), qPrintable(config));
        QVERIFY(!config.contains(m_password));
        QCOMPARE(QString::fromUtf8(FileBytes(m_passFile)),
                 QStringLiteral("# the office's logins\n*:*:*:someone:other\n%1:%2:%3:%4:%5\n*:*:*:*:stale\n")
                     .arg(m_server.host)
                     .arg(m_server.port)
                     .arg(m_server.database, m_server.user, m_password));
        QCOMPARE(QFile::permissions(m_passFile),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // The program works on the server now, with the password from the file.
        QCOMPARE(DatabaseSession::Kind(), DatabaseKind::PostgreSQL);
        QVERIFY(TestConnection());
        TfrmConnectionSettings again;
        QCOMPARE(again.cbbKind->currentIndex(), 1);
        QVERIFY(again.lblPasswordFile->text().contains(QStringLiteral("口令文件中已有这个连接的密码")));
    }

    // What cannot be saved is said, and nothing is written; a password the clerk does not want written
    // stays out of the password file.
    void incompleteValuesAreNotSaved() {
        QVERIFY(WriteFileBytes(m_passFile, ""));
        const QByteArray settings = FileBytes(m_config);
        const QByteArray passwords = FileBytes(m_passFile);
        TfrmConnectionSettings window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TypeServer(window, {QString(), m_server.port, m_server.database, m_server.user});
        QVERIFY2(window.lblPasswordFile->text().contains(QStringLiteral("还没有这个连接的密码")),
                 qPrintable(window.lblPasswordFile->text()));
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("请填写数据库服务器的地址（计算机名或 IP 地址）"));
        QVERIFY(window.isVisible());
        QCOMPARE(FileBytes(m_config), settings);

        m_prompt->Clear();
        Retype(window.edtHost, m_server.host);
        TypeText(window.edtPassword, QStringLiteral("not written"));
        m_prompt->AnswerNextQuestion(false);
        QTest::keyClick(window.edtHost, Qt::Key_Return); // Enter saves
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(FileBytes(m_passFile), passwords);
        QVERIFY(QString::fromUtf8(FileBytes(m_config)).contains(QStringLiteral("DBKind=PostgreSQL")));
    }

    // The login dialog opens when the server cannot be reached and says so; its 连接设置… button leads to
    // the window, and what is saved there is what the dialog then works on.
    void theLoginDialogReachesTheWindowAndWorksOnWhatWasSaved() {
        QVERIFY(WriteSetting(Setting::DBKind, QStringLiteral("PostgreSQL")));
        QVERIFY(WriteSetting(Setting::PgHost, m_server.host));
        QVERIFY(WriteSetting(Setting::PgPort, 1));
        QVERIFY(WriteSetting(Setting::PgDatabase, m_server.database));
        QVERIFY(WriteSetting(Setting::PgUser, m_server.user));
        QVERIFY(WriteSetting(Setting::Developer, QStringLiteral("KIVA")));
        TfrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QVERIFY(m_prompt->Messages().isEmpty());
        QCOMPARE(login.lblTips->text(),
                 QStringLiteral("无法连接数据库服务器 %1:1/%2，请检查网络，或点“连接设置…”")
                     .arg(m_server.host, m_server.database));
        QVERIFY(login.lblTips->toolTip().contains(QStringLiteral("无法连接数据库服务器")));
        QCOMPARE(login.cbbRealname->count(), 0);
        QVERIFY(!login.miEncryptSQLite->isEnabled() && !login.miDecryptSQLite->isEnabled());

        bool reached = false;
        QTimer::singleShot(0, this, [&] {
            auto* window = qobject_cast<TfrmConnectionSettings*>(QApplication::activeModalWidget());
            if (!window)
                return;
            reached = true;
            QCOMPARE(window->cbbKind->currentIndex(), 1);
            QCOMPARE(window->spnPort->value(), 1);
            Retype(window->spnPort, QString::number(m_server.port));
            QTest::mouseClick(window->btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(login.btnConnection, Qt::LeftButton);
        QVERIFY(reached);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("连接设置已保存：网络版 ") + m_server.Where());
        QCOMPARE(login.lblTips->text(), QStringLiteral("默认无需密码，直接点击登录按钮"));
        QVERIFY(login.cbbRealname->count() > 0);
        m_prompt->Clear();
        login.cbbRealname->setEditText(QStringLiteral("超级管理员"));
        QTest::keyClick(login.edtPassword, Qt::Key_Return);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentUser().Realname, QStringLiteral("超级管理员"));
    }

private:
    std::unique_ptr<TestSession> m_session;
    TestDatabase* m_db = nullptr;
    ScriptedPrompt* m_prompt = nullptr;
    ServerAddress m_server;
    QString m_clusterPassFile;
    QString m_passFile;
    QString m_password;
    QString m_config;
};

QTEST_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
