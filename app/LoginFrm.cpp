/*
 * Builds the login dialog, prepares its starting state and passes name and password to
 * UserLogin::LogIn; the dialog is accepted only when that reports a login. The connection settings
 * have to be loaded before the developer menu and the user names are set up, as both depend on the
 * database in use. A saved change in the connection window repeats those two steps. The cipher
 * commands switch the session's key flag around the work on the file and put it back if the work
 * fails.
 */
#include "app/LoginFrm.h"

#include "app/ConnectionSettingsFrm.h"
#include "app/DesktopShortcut.h"
#include "app/UserLogin.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "widgets/NamedControl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The setting is turned to upper case before it is compared, so this text must itself be in upper
// case.
const QString kDeveloperMarker = QStringLiteral("KIVA");
const QString kVersion = QStringLiteral("V2018.09.01");
const QString kTip = QStringLiteral("默认无需密码，直接点击登录按钮");

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setFixedSize(400, 347);
    // The bits for minimising and maximising are removed after the others are added, so that no
    // added flag can bring them back.
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) &
                   ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));

    Image1 = MakeNamed<QLabel>("Image1", this);
    Image1->setFixedSize(400, 179);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/banner.png")));
    Image1->setScaledContents(true);

    cbbRealname = MakeNamed<QComboBox>("cbbRealname", this);
    cbbRealname->setEditable(true);
    // A typed name is used for the login but does not join the list of valid users.
    cbbRealname->setInsertPolicy(QComboBox::NoInsert);
    edtPassword = MakeNamed<QLineEdit>("edtPassword", this);
    edtPassword->setEchoMode(QLineEdit::Password);
    lblTips = MakeNamed<QLabel>("lblTips", kTip, this);
    lblTips->setWordWrap(true);
    btnLogin = MakeNamed<QPushButton>("btnLogin", QStringLiteral("登录"), this);
    btnLogin->setDefault(true);
    btnLogin->setAutoDefault(true);
    btnClose = MakeNamed<QPushButton>("btnClose", QStringLiteral("关闭"), this);
    // An auto-default button takes over Enter while it has the focus. With it off here and on the
    // connection button, Enter stays with the login.
    btnClose->setAutoDefault(false);
    btnConnection = MakeNamed<QPushButton>("btnConnection", QStringLiteral("连接设置…"), this);
    btnConnection->setAutoDefault(false);
    btnConnection->setFlat(true);
    btnConnection->setToolTip(QStringLiteral("单机版或网络版：这台电脑使用哪个数据库"));

    auto* form = new QFormLayout;
    form->setContentsMargins(60, 12, 60, 0);
    form->addRow(QStringLiteral("用户名:"), cbbRealname);
    form->addRow(QStringLiteral("密码:"), edtPassword);
    form->addRow(QString(), lblTips);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addSpacing(24);
    buttons->addWidget(btnClose);
    buttons->addStretch();
    auto* connection = new QHBoxLayout;
    connection->setContentsMargins(8, 0, 8, 0);
    connection->addStretch();
    connection->addWidget(btnConnection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(Image1);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addLayout(connection);
    setTabOrder(cbbRealname, edtPassword);
    setTabOrder(edtPassword, btnLogin);
    setTabOrder(btnLogin, btnClose);
    setTabOrder(btnClose, btnConnection);

    pmDeveloper = new QMenu(this);
    miEncryptSQLite = pmDeveloper->addAction(QStringLiteral("加密数据库"));
    // The number is the tag that miDeveloperClick receives; one connection to the menu's signal
    // serves both commands.
    miEncryptSQLite->setData(1);
    miDecryptSQLite = pmDeveloper->addAction(QStringLiteral("解密数据库"));
    miDecryptSQLite->setData(2);
    connect(pmDeveloper, &QMenu::triggered, this,
            [this](QAction* action) { miDeveloperClick(action->data().toInt()); });
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::ActionLoginExecute);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnConnection, &QPushButton::clicked, this, &TfrmLogin::btnConnectionClick);

    // 1. Developer mode.
    m_developerMode = ReadSetting(Setting::Developer).toUpper() == kDeveloperMarker;
    // The banner gives way in developer mode, which is then visible at a glance.
    Image1->setVisible(!m_developerMode);
    // 2. Whether the database file carries its key (and which key).
    DatabaseSession::LoadSettings();
    // Reads the database kind and the key flag, so it must come after LoadSettings.
    UpdateDeveloperMenu();
    // 3, 4. Caption; on top of other windows.
    setWindowTitle(kProductName + QLatin1Char(' ') + kVersion);
    // 5, 6.
    LoadUserNames();
    // A launcher that cannot be written is reported, but does not stop the login.
    const QString shortcutError = DesktopShortcut::Create(ReadSetting(Setting::ShortcutName));
    if (!shortcutError.isEmpty())
        ShowError(shortcutError);
}

// Runs at the start and again after the connection settings are saved, so it has to undo
// everything an earlier run may have left: names, tip text, tool tip and colour.
void TfrmLogin::LoadUserNames() {
    cbbRealname->clear();
    // A database that cannot be opened is no message box here (the login try says "连接数据库失败" with the
    // reason): the dialog opens with the last name, and its tip line says which database is out of reach.
    QString reason;
    const bool reached = TestConnection(&reason);
    if (reached)
        cbbRealname->addItems(UserLogin::ValidUserNames());
    // Must follow addItems: filling an empty combo box selects its first entry, which would
    // replace the last login's name in the edit field.
    cbbRealname->setEditText(ReadSetting(Setting::LastLogin));
    if (reached) {
        lblTips->setText(kTip);
        lblTips->setToolTip(QString());
        lblTips->setStyleSheet(QString());
        return;
    }
    // Only a server has an address worth naming. The detailed reason goes into the tool tip in
    // both cases, so that the tip line stays short.
    const bool server = DatabaseSession::Kind() == DatabaseKind::PostgreSQL;
    lblTips->setText(server ? QStringLiteral("无法连接数据库服务器 %1，请检查网络，或点“连接设置…”")
                                  .arg(DatabaseSession::Server().Where())
                            : QStringLiteral("无法打开数据库，可点“连接设置…”检查"));
    lblTips->setToolTip(reason);
    lblTips->setStyleSheet(QStringLiteral("color: #c00000;"));
}

void TfrmLogin::UpdateDeveloperMenu() {
    // The cipher key is the file's; a workstation on a server has none to put on or take off.
    const bool file = DatabaseSession::Kind() == DatabaseKind::SQLite;
    // The flag is true when the file has no key. For a file exactly one of the two commands is
    // therefore enabled: true offers encrypting, false offers decrypting. On a server both are
    // off.
    const bool fileHasNoKey = DatabaseSession::CipherKeyFlag();
    miEncryptSQLite->setEnabled(file && fileHasNoKey);
    miDecryptSQLite->setEnabled(file && !fileHasNoKey);
}

void TfrmLogin::btnConnectionClick() {
    TfrmConnectionSettings settings(this);
    // A cancelled window leaves the names, the tip and the menu as they are.
    if (settings.exec() != QDialog::Accepted)
        return;
    // The save may have switched between file and server, which decides whether the cipher
    // commands apply at all.
    UpdateDeveloperMenu();
    LoadUserNames();
    edtPassword->setFocus();
}

void TfrmLogin::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // The name is usually filled in already, so typing can start with the password.
    edtPassword->setFocus();
}

void TfrmLogin::contextMenuEvent(QContextMenuEvent* event) {
    if (m_developerMode)
        pmDeveloper->popup(event->globalPos());
}

// The dialog stays open on every outcome but LoggedIn. Without a database the typed password is
// kept for another try; a refused login or an unusable hash clears it and keeps the name.
void TfrmLogin::ActionLoginExecute() {
    QString connectionError;
    switch (UserLogin::LogIn(cbbRealname->currentText(), edtPassword->text(), &connectionError)) {
    case UserLogin::Outcome::NoDatabase:
        ShowError(UserLogin::ConnectionFailureText(connectionError));
        return;
    case UserLogin::Outcome::LoggedIn:
        // Stored only after a successful login, so a mistyped name is never offered at the next
        // start.
        WriteSetting(Setting::LastLogin, cbbRealname->currentText());
        accept();
        return;
    case UserLogin::Outcome::UnusableHash:
        ShowTip(
            QStringLiteral("登录失败：这个用户保存的密码无法核对（密码记录已损坏，或不是本程序生成的）。\n\n"
                           "请由管理员在“用户管理”中重新设置这个用户的密码。"));
        edtPassword->clear();
        edtPassword->setFocus();
        return;
    case UserLogin::Outcome::Refused:
        ShowTip(QStringLiteral("登录失败，可能存在以下原因：\n\n1、用户名或密码错误；\n2、帐号失效。"));
        edtPassword->clear();
        edtPassword->setFocus();
        return;
    }
}

// The flag has to describe the file as it is while the command works on it, and as it has become
// afterwards. Encrypting goes from true to false, decrypting from false to true; an error text
// puts the former value back and returns before the menu changes.
void TfrmLogin::miDeveloperClick(int tag) {
    // A failed command leaves the file, the flag, the settings and the menu as they were.
    const bool before = DatabaseSession::CipherKeyFlag();
    if (tag == 1) {
        DatabaseSession::SetCipherKeyFlag(true); // the file has no key yet
        const QString error = EncryptDatabaseFile();
        if (!error.isEmpty()) {
            DatabaseSession::SetCipherKeyFlag(before);
            ShowError(error);
            return;
        }
        DatabaseSession::SetCipherKeyFlag(false); // DBPwdEmpty is gone from the settings file
    } else if (tag == 2) {
        DatabaseSession::SetCipherKeyFlag(false); // the file still has its key
        const QString error = DecryptDatabaseFile();
        if (!error.isEmpty()) {
            DatabaseSession::SetCipherKeyFlag(before);
            ShowError(error);
            return;
        }
        DatabaseSession::SetCipherKeyFlag(true); // DBPwdEmpty = true in the settings file
    } else {
        return;
    }
    UpdateDeveloperMenu();
}
