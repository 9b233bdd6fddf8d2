/*
 * Checks the login dialog and the start-up steps around it by clicking and typing as a clerk
 * would, then reading back what was left behind. Each test works on a fresh database with one
 * valid administrator and one disabled user, while message boxes are caught by a scripted prompt
 * and can be counted. A login is judged by three traces: the dialog's result, the global
 * CurrentUser() and the settings file. Settings have to be written before a dialog is built,
 * because the constructor reads them. Tests that compare the database file byte for byte close the
 * session's connection before taking the first digest.
 */
#include "app/CurrentUser.h"
#include "app/LoginFrm.h"
#include "app/StartUp.h"
#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Compared as a whole, not by its beginning, so a refusal cannot add a word that tells which of
// the two causes applied.
const QString kRefused =
    QStringLiteral("登录失败，可能存在以下原因：\n\n1、用户名或密码错误；\n2、帐号失效。");

// Stores the hash, never the plain password, so a login has to go through the same PasswordHash
// code. A failing QVERIFY here records the failure but returns only from this helper; init()
// carries on with its next line.
void AddUser(const QString& name, const QString& password, const QString& power, const QString& status) {
    QVERIFY(ExecSQL("insert into tb_User ([RealName], [Password], [Power], [Status]) values (?, ?, ?, ?)",
                    {name, PasswordHash::Hash(password), power, status}));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data only supplies rows for its
// namesake, and init() and cleanup() run around each test and each row.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too, so rows cannot influence one another. CurrentUser() outlives
    // the dialogs and would still hold the user of an earlier login, which would make the "nobody
    // is logged in" checks meaningless; hence the reset.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        CurrentUser() = TUser();
        AddUser("王会计", "mima 1", kRoleAdmin, kStatusValid);
        AddUser("李老师", "abc", kRoleUser, kStatusInvalid);
    }
    // Releases in the reverse order of creation. Emptying both pointers here also matters for
    // init(): assigning to a filled unique_ptr would build the new object while the old one still
    // existed.
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
    }

    // Without a settings file: the administrator is offered and logs in with an empty password.
    void firstStartLogsTheAdministratorIn() {
        TfrmLogin login;
        QCOMPARE(login.windowTitle(), QStringLiteral("晓舟收费宝 V2018.09.01"));
        QCOMPARE(login.cbbRealname->currentText(), QStringLiteral("超级管理员"));
        // "李老师" is in the table as well, but is disabled and must not be offered. The list starts
        // with the administrator, who is not added by init().
        QStringList names;
        for (int i = 0; i < login.cbbRealname->count(); ++i)
            names << login.cbbRealname->itemText(i);
        QCOMPARE(names, QStringList({"超级管理员", "王会计"})); // valid users only
        QVERIFY(!login.IsDeveloperMode());
        QVERIFY(!login.Image1->isHidden());
        QVERIFY(login.btnLogin->isDefault());
        login.show();
        // Qt reports a focus widget only for the active window, so the focus check below would see
        // null without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QCOMPARE(QApplication::focusWidget(), login.edtPassword);
        QTest::keyClick(login.edtPassword, Qt::Key_Return); // Enter logs in
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentUser().Realname, QStringLiteral("超级管理员"));
        QCOMPARE(CurrentUser().Power, QStringLiteral("超级管理员"));
        QCOMPARE(CurrentUser().Status, QStringLiteral("有效"));
        // The Id is filled from the user's record. The refusal tests rely on the reverse: an empty
        // Id means that nobody is logged in.
        QVERIFY(!CurrentUser().Id.isEmpty());
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void namesAreTrimmedButRememberedAsTyped() {
        TfrmLogin login;
        // Both fields carry outer spaces. The stored hash was made from "mima 1", so " mima 1 " is
        // accepted only if the ends are trimmed and the space in the middle is kept.
        login.cbbRealname->setEditText(QStringLiteral("  王会计 "));
        login.edtPassword->setText(QStringLiteral(" mima 1 "));
        login.ActionLoginExecute();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentUser().Realname, QStringLiteral("王会计"));
        QCOMPARE(CurrentUser().Power, QStringLiteral("管理员"));
        QVERIFY(CurrentUser().Password.isEmpty()); // not kept
        QFile ini(m_db->DataPath("Data/Config.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("LastLogin=  王会计 ")); // stored as typed
        TfrmLogin again;
        QCOMPARE(again.cbbRealname->currentText(), QStringLiteral("王会计")); // read back trimmed
    }

    // A wrong password and a disabled account get the same answer; the password box is emptied.
    void refusalsLookAlike_data() {
        // Each row fails for one reason. "mima" is not the stored "mima 1"; "abc" is the right
        // password of "李老师", so only the status stands in the way. The name with quotes would
        // change the meaning of a query that had it pasted into its text; bound as a value it is
        // simply an unknown name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "王会计"
                                        << "mima";
        QTest::newRow("disabled account") << "李老师"
                                          << "abc";
        QTest::newRow("unknown name") << "张三"
                                      << "";
        QTest::newRow("quote in the name") << "王会计' or '1'='1"
                                           << "";
    }
    void refusalsLookAlike() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        TfrmLogin login;
        // Shown first because a refusal must leave the dialog open, and isVisible() could not
        // prove that for a dialog never shown.
        login.show();
        login.cbbRealname->setEditText(name);
        login.edtPassword->setText(password);
        login.ActionLoginExecute();
        QVERIFY(login.isVisible());
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(m_prompt->Messages().first().text, kRefused);
        QVERIFY(login.edtPassword->text().isEmpty());
        QVERIFY(CurrentUser().Id.isEmpty());
        // With nothing stored, the setting reads as its default. Getting that default back shows
        // that a refused name is not remembered.
        QCOMPARE(ReadSetting(Setting::LastLogin), QStringLiteral("超级管理员")); // not written
    }

    // A stored password hash that asks for more work than the program's own (a hand-edited or foreign record)
    // is not computed: the clerk's Enter is answered at once with what to do, and nobody is logged in.
    void anUncheckableHashIsRefusedAtOnce() {
        // Inserted directly because AddUser() would hash the text again. The parameters in the
        // string ask for 4194304 KiB, which is 4 GiB of memory, 1000 passes and 64 lanes.
        QVERIFY(ExecSQL("insert into tb_User ([RealName], [Password], [Power], [Status]) values (?, ?, ?, ?)",
                        {QStringLiteral("赵出纳"),
                         QStringLiteral("$argon2id$v=19$m=4194304,t=1000,p=64$c2FsdHNhbHQ$aGFzaGhhc2g"),
                         kRoleUser, kStatusValid}));
        TfrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.cbbRealname->setEditText(QStringLiteral("赵出纳"));
        login.edtPassword->setFocus();
        QTest::keyClicks(login.edtPassword, QStringLiteral("mima"));
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(login.edtPassword, Qt::Key_Return);
        // The key click is handled before keyClick() returns, so the elapsed time covers the whole
        // login attempt. Working through the stored parameters would take far longer than five
        // seconds.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(login.isVisible());
        QCOMPARE(m_prompt->Messages().size(), 1);
        // Unlike kRefused, this answer names the remedy, since typing the password again could not
        // help.
        QVERIFY2(m_prompt->Messages().first().text.contains(QStringLiteral("重新设置这个用户的密码")),
                 qPrintable(m_prompt->Messages().first().text));
        QVERIFY(login.edtPassword->text().isEmpty());
        QVERIFY(CurrentUser().Id.isEmpty());
    }

    // A database that cannot be read does not end the program before the login: the start-up leaves it
    // alone and says nothing, the dialog opens (in developer mode with its menu), and each try says
    // "连接数据库失败" with the reason — never the key, never "升级".
    void anUnreadableDatabaseIsSaidAtEachTry_data() {
        // The reason column holds a fragment that has to appear in the message, so each fault must
        // be told apart from the other two.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong key") << "wrong key"
                                   << "密钥不对";
        QTest::newRow("damaged file") << "damaged"
                                      << "文件已损坏";
        QTest::newRow("missing file") << "missing"
                                      << "找不到数据库文件";
    }
    void anUnreadableDatabaseIsSaidAtEachTry() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QVERIFY(WriteSetting(Setting::Developer, QStringLiteral("KIVA")));
        // An open connection would go on using the good key and the old file, and the fault would
        // not be noticed.
        DatabaseSession::CloseConnection();
        if (fault == "wrong key") {
            QVERIFY(WriteSetting(Setting::DBKey, QStringLiteral("Falsch-9")));
        } else if (fault == "damaged") {
            QFile file(m_db->DatabasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Overwrites the database with 8192 equal bytes. The QFile closes at the end of this
            // block, so the bytes are on disk before the digest below is taken.
            file.write(QByteArray(8192, '\x5a'));
        } else {
            QVERIFY(QFile::remove(m_db->DatabasePath()));
        }
        // Taken after the fault was made: the later comparison is with the broken state, and shows
        // that neither the start-up nor the login attempts touched it.
        const QByteArray before = FileDigest(m_db->DatabasePath());
        // Brings the session in line with the settings just written; it has to come before
        // PrepareDatabase() for the wrong key to be tried.
        DatabaseSession::LoadSettings();
        QCOMPARE(StartUp::PrepareDatabase(StartUp::Moment::BeforeLogin), StartUp::DatabaseState::NotRead);
        QVERIFY(m_prompt->Messages().isEmpty());

        TfrmLogin login;
        QVERIFY(m_prompt->Messages().isEmpty()); // said once, at the try
        QCOMPARE(login.cbbRealname->currentText(), QStringLiteral("超级管理员"));
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // Developer mode is reached with a right click on the dialog, as ever.
        QTest::mouseClick(login.windowHandle(), Qt::RightButton, {}, QPoint(10, login.height() / 2));
        // The menu may open only after further events have been handled, so this check is repeated
        // until it holds or times out.
        QTRY_VERIFY(login.pmDeveloper->isVisible());
        // An open popup takes mouse and keyboard input, so it is put away before the login button
        // is used.
        login.pmDeveloper->hide();

        // Two tries, one by button and one by Enter, account for the two messages expected below.
        // Neither the start-up nor the constructor may have added one.
        QTest::mouseClick(login.btnLogin, Qt::LeftButton);
        QTest::keyClick(login.edtPassword, Qt::Key_Return);
        QVERIFY(login.isVisible());
        QCOMPARE(m_prompt->Messages().size(), 2);
        for (const ScriptedPrompt::Shown& shown : m_prompt->Messages()) {
            QCOMPARE(shown.caption, QStringLiteral("错误"));
            QVERIFY2(shown.text.startsWith(QStringLiteral("连接数据库失败\n\n【详情】\n")),
                     qPrintable(shown.text));
            QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
            QVERIFY(!shown.text.contains(QStringLiteral("升级")));
            QVERIFY(!shown.text.contains(QStringLiteral("Zq4rT8mW2nLx6")) &&
                    !shown.text.contains("Falsch-9"));
        }
        QVERIFY(CurrentUser().Id.isEmpty());
        QCOMPARE(FileDigest(m_db->DatabasePath()), before);

        // Logged in all the same (the file was put right meanwhile): the upgrade runs after the login, and a
        // file still unreadable then ends the program with the same reason.
        m_prompt->Clear();
        QCOMPARE(StartUp::PrepareDatabase(StartUp::Moment::AfterLogin), StartUp::DatabaseState::Stop);
        QVERIFY(m_prompt->OnlyMessage().startsWith(QStringLiteral("连接数据库失败")));
    }

    // "升级数据库失败" only where an upgrade was attempted; a readable, current file starts quietly.
    void startUpSaysUpgradeOnlyWhenOneFailed() {
        QCOMPARE(StartUp::PrepareDatabase(StartUp::Moment::BeforeLogin), StartUp::DatabaseState::Ready);
        QCOMPARE(StartUp::PrepareDatabase(StartUp::Moment::AfterLogin), StartUp::DatabaseState::Ready);
        QVERIFY(m_prompt->Messages().isEmpty());
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(m_db->DatabasePath());
        // A migration numbered one above the current schema makes the up-to-date file look one
        // step behind. Its statement names a table that does not exist, so the step is attempted
        // and fails.
        const QList<DatabaseSetup::Migration> failing = {
            {DatabaseSetup::SchemaVersion() + 1, "ALTER TABLE tb_Nothing ADD COLUMN x TEXT;"}};
        // An unreadable file gives NotRead at this same moment and lets the dialog open; a failed
        // upgrade gives Stop.
        QCOMPARE(StartUp::PrepareDatabase(StartUp::Moment::BeforeLogin, failing),
                 StartUp::DatabaseState::Stop);
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Error);
        QVERIFY(m_prompt->Messages().first().text.startsWith(QStringLiteral("升级数据库失败：")));
        DatabaseSession::CloseConnection();
        // The failed step must leave no trace, not even a changed version number, so the whole
        // file is compared.
        QCOMPARE(FileDigest(m_db->DatabasePath()), before);
    }

    // The banner is drawn for the dialog's width: the product name ends inside the picture, with a margin.
    void bannerTextFitsTheWindow() {
        TfrmLogin login;
        const QImage banner = login.Image1->pixmap().toImage();
        QCOMPARE(banner.size(), QSize(400, 179));
        QCOMPARE(login.Image1->size(), banner.size());
        QVERIFY(login.width() >= banner.width());
        // The name is drawn in dark blue on a pale sky; no such pixel lies in the last 12 columns.
        int darkest = 255;
        // Scans columns 388 to 399 of the 400 and rows 20 to 109, keeping the lowest grey value,
        // where 0 is black and 255 white. A dark blue of (0, 0, 128) comes to 128 * 5 / 32 = 20,
        // so a single pixel of text pulls the minimum far below 200.
        for (int x = banner.width() - 12; x < banner.width(); ++x) {
            for (int y = 20; y < 110; ++y)
                darkest = std::min(darkest, qGray(banner.pixel(x, y)));
        }
        QVERIFY2(darkest > 200,
                 qPrintable(QStringLiteral("text pixel of grey %1 at the right edge").arg(darkest)));
    }

    // Two ways out, the Escape key and the close button, must both end as Rejected and without a
    // question. Only the key needs an active window; click() works on the button directly.
    void escapeAndCloseEndWithoutLogin() {
        TfrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QTest::keyClick(&login, Qt::Key_Escape);
        QVERIFY(!login.isVisible());
        QCOMPARE(login.result(), int(QDialog::Rejected));
        TfrmLogin again;
        again.show();
        again.btnClose->click();
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void desktopLauncherIsWrittenAtEveryStart() {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Makes sure the desktop folder lies under the home directory before a file in it is
        // deleted.
        QVERIFY(desktop.startsWith(QDir::homePath()));
        // Any dialog built earlier has written this launcher too. Removing it first means that the
        // file found afterwards comes from the one built here.
        QFile::remove(desktop + "/晓舟收费宝.desktop");
        { TfrmLogin login; }
        QFile launcher(desktop + "/晓舟收费宝.desktop");
        QVERIFY(launcher.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(launcher.readAll());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nName=晓舟收费宝\n"));
        // The program path stands in quotes, so a folder name with a space does not split the
        // command.
        QVERIFY(
            text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath())));
        QVERIFY(text.contains(QStringLiteral("\nPath=%1\n").arg(m_db->Path())));
        // The picture's name follows Path() directly, so Path() has to end with a separator.
        QVERIFY(text.contains(QStringLiteral("\nIcon=%1receiptdesk.png\n").arg(m_db->Path())));
        QVERIFY(launcher.permissions() & QFileDevice::ExeOwner);

        // Another name makes a second launcher; the first stays.
        QVERIFY(WriteSetting(Setting::ShortcutName, QStringLiteral("收费")));
        { TfrmLogin login; }
        QVERIFY(QFile::exists(desktop + "/收费.desktop"));
        QVERIFY(QFile::exists(desktop + "/晓舟收费宝.desktop"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // The marker is compared as a whole but without regard to case: "kiva" counts, "KIVA2" does
    // not.
    void developerModeFollowsTheMarker_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("on");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("upper case") << "KIVA" << true;
        QTest::newRow("lower case") << "kiva" << true;
        QTest::newRow("another value") << "KIVA2" << false;
    }
    void developerModeFollowsTheMarker() {
        QFETCH(QString, marker);
        QFETCH(bool, on);
        // A null marker means that the setting is not written at all. An empty but non-null string
        // would be written, which is a different case.
        if (!marker.isNull())
            QVERIFY(WriteSetting(Setting::Developer, marker));
        TfrmLogin login;
        QCOMPARE(login.IsDeveloperMode(), on);
        QCOMPARE(login.Image1->isHidden(), on);
        // These two items follow the state of the database, not the marker. The test database
        // starts out encrypted, so only decryption is on offer, whichever mode applies.
        QVERIFY(!login.miEncryptSQLite->isEnabled());
        QVERIFY(login.miDecryptSQLite->isEnabled());
    }

    // Take the key off, log in, put it back, log in: no restart needed.
    void decryptAndEncryptThenLogIn() {
        QVERIFY(WriteSetting(Setting::Developer, QStringLiteral("KIVA")));
        TfrmLogin login;
        login.miDecryptSQLite->trigger();
        QVERIFY(m_prompt->Messages().isEmpty());
        // Four things have to change together: the file, the stored setting, the session's flag
        // and the menu. If one lagged behind, the next connection would use a key on a plain file,
        // or none on an encrypted one.
        QVERIFY(DatabaseCipher::IsPlainSqliteFile(m_db->DatabasePath()));
        QVERIFY(ReadSetting(Setting::DBPwdEmpty));
        QVERIFY(DatabaseSession::CipherKeyFlag());
        QVERIFY(login.miEncryptSQLite->isEnabled() && !login.miDecryptSQLite->isEnabled());
        login.ActionLoginExecute();
        QCOMPARE(login.result(), int(QDialog::Accepted));

        TfrmLogin second; // reads the flag from the settings again
        second.miEncryptSQLite->trigger();
        QVERIFY(m_prompt->Messages().isEmpty());
        QVERIFY(!DatabaseCipher::IsPlainSqliteFile(m_db->DatabasePath()));
        QFile ini(m_db->DataPath("Data/Config.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // After encryption the entry is gone from the file, not merely set to false.
        QVERIFY(!ini.readAll().contains("DBPwdEmpty"));
        QVERIFY(!DatabaseSession::CipherKeyFlag());
        QVERIFY(!second.miEncryptSQLite->isEnabled() && second.miDecryptSQLite->isEnabled());
        second.ActionLoginExecute();
        QCOMPARE(second.result(), int(QDialog::Accepted));
    }

    // The copy cannot be written (as on a full disk): file, flag, settings and menu stay as they were.
    void aFailedReencryptionChangesNothing() {
        QVERIFY(WriteSetting(Setting::Developer, QStringLiteral("KIVA")));
        TfrmLogin login;
        // Closed first, so that the digest is of a file no connection is working on.
        DatabaseSession::CloseConnection();
        const QByteArray before = FileDigest(m_db->DatabasePath());
        QFile ini(m_db->DataPath("Data/Config.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settings = ini.readAll();
        // Closed because the same QFile is opened again below to read the settings afresh.
        ini.close();

        // Writing past the size limit raises this signal, which by default ends the process.
        // Ignored, the write just fails with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Lowers only the soft limit, to 16384 bytes. The hard limit keeps its old value, which is
        // what allows the soft one to be raised again.
        small.rlim_cur = 16 * 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        login.miDecryptSQLite->trigger();
        // Put back before the first check, because a failing check leaves the function at once and
        // the limit would then hold for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);

        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Error);
        QVERIFY(m_prompt->Messages().first().text.startsWith(QStringLiteral("解密数据库失败")));
        QCOMPARE(FileDigest(m_db->DatabasePath()), before);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), settings);
        QVERIFY(!DatabaseSession::CipherKeyFlag());
        QVERIFY(!login.miEncryptSQLite->isEnabled() && login.miDecryptSQLite->isEnabled());
        // The old key must still open the untouched file after the failed attempt.
        login.ActionLoginExecute();
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
