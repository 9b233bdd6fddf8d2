#include "helpers/SettingKeys.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kLoginTitle = QStringLiteral("^晓舟收费宝 V2018.09.01$");
const QString kMainTitle = QStringLiteral("^晓舟收费宝$");
const QString kErrorTitle = QStringLiteral("^错误$");

} // namespace

// The built program started as a clerk starts it, on a virtual X display (Xvfb), its windows found by their
// titles and typed on with xdotool. The program folder is a temporary copy of the program beside a Data
// folder, since the program finds its data beside itself.
class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            QSKIP("Xvfb or xdotool is missing: scripts/install-deps.sh --tests installs xvfb and xdotool");
        // -displayfd: the server picks a free display and writes its number once it accepts clients;
        // -noreset: it does not start over (refusing clients meanwhile) each time the last client leaves.
        m_server.start(m_xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        QVERIFY(m_server.waitForStarted(10000));
        QDeadlineTimer deadline(20000);
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(200);
        const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb gave no display number");
        m_display = QLatin1Char(':') + number;
    }
    void cleanupTestCase() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
    }

    // A database it cannot read does not end the program before the login: the login dialog comes up (not
    // "升级数据库失败"), and Enter answers with the error box while the dialog stays. A readable database
    // logs the administrator in and opens the main window.
    void theLoginOpensWhateverTheDatabase_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong key") << "wrong key";
        QTest::newRow("damaged file") << "damaged";
        QTest::newRow("readable database") << "";
    }
    void theLoginOpensWhateverTheDatabase() {
        QFETCH(QString, fault);
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        const QString program = db.DataPath("receiptdesk");
        QVERIFY(QFile::copy(QStringLiteral(RECEIPTDESK_PATH), program));
        if (fault == "wrong key") {
            QVERIFY(WriteSetting(Setting::DBKey, QStringLiteral("Falsch-9")));
        } else if (fault == "damaged") {
            QFile file(db.DatabasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(8192, '\x5a'));
        }

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(program, {});
        QVERIFY(run.waitForStarted(10000));
        const auto stop = qScopeGuard([&run] {
            run.kill();
            run.waitForFinished(5000);
        });

        // The first window is the login dialog, not an error box.
        QString login;
        QDeadlineTimer deadline(60000);
        while (login.isEmpty() && !deadline.hasExpired() && run.state() == QProcess::Running) {
            QVERIFY2(Window(kErrorTitle).isEmpty(), "an error box came up before the login dialog");
            login = Window(kLoginTitle);
            if (login.isEmpty())
                QTest::qWait(200);
        }
        QVERIFY2(!login.isEmpty(), qPrintable(QStringLiteral("no login dialog; the program said: ") +
                                              QString::fromUtf8(run.readAll())));

        // Enter presses "登录" (the password box has the focus).
        QVERIFY(XDo({"windowfocus", "--sync", login}));
        QVERIFY(XDo({"key", "Return"}));
        const QString expected = fault.isEmpty() ? kMainTitle : kErrorTitle;
        QString shown;
        deadline.setRemainingTime(60000);
        while (shown.isEmpty() && !deadline.hasExpired() && run.state() == QProcess::Running) {
            shown = Window(expected);
            if (shown.isEmpty())
                QTest::qWait(200);
        }
        QVERIFY2(!shown.isEmpty(), qPrintable(QStringLiteral("no window %1; the program said: %2")
                                                  .arg(expected, QString::fromUtf8(run.readAll()))));
        QCOMPARE(run.state(), QProcess::Running);
        if (!fault.isEmpty())
            QCOMPARE(Window(kLoginTitle), login); // the dialog stays for another try
    }

private:
    // Runs xdotool on the virtual display; true when it succeeded.
    bool XDo(const QStringList& arguments, QString* out = nullptr) const {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(m_xdotool, arguments);
        if (!tool.waitForFinished(10000))
            return false;
        if (out)
            *out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    // The id of a visible window whose title matches the pattern; empty when there is none.
    QString Window(const QString& titlePattern) const {
        QString ids;
        if (!XDo({"search", "--onlyvisible", "--name", titlePattern}, &ids))
            return QString();
        return ids.section(u'\n', 0, 0);
    }

    QString m_xvfb;
    QString m_xdotool;
    QProcess m_server;
    QString m_display;
};

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
