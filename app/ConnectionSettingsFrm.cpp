/*
 * Edits which database the workstation uses and lets the user try it before saving. TypedValues is
 * the single way from the boxes to the values: the notes, the test and the saving all read through
 * it, so what was tested is what gets saved if nothing is changed in between. Changes in the boxes
 * run UpdateState, which enables the server boxes and rewrites the notes. Saving writes the
 * settings first and offers to store the password afterwards, since the two go to different files.
 */
#include "app/ConnectionSettingsFrm.h"

#include "db/DatabaseSession.h"
#include "db/PasswordFile.h"
#include "helpers/ADOHelper.h"
#include "widgets/NamedControl.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The two kinds in the order of the kind box.
constexpr DatabaseKind kKinds[] = {DatabaseKind::SQLite, DatabaseKind::PostgreSQL};

} // namespace

TfrmConnectionSettings::TfrmConnectionSettings(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmConnectionSettings"));
    setWindowTitle(QStringLiteral("连接设置"));

    cbbKind = MakeNamed<QComboBox>("cbbKind", this);
    // The order must match kKinds, because the index is what links an entry to its kind: 0 is the
    // file, 1 the server.
    cbbKind->addItems(
        {QStringLiteral("单机版（本机的数据库文件）"), QStringLiteral("网络版（数据库服务器）")});
    lblKind = MakeNamed<QLabel>("lblKind", this);
    lblKind->setWordWrap(true);
    edtHost = MakeNamed<QLineEdit>("edtHost", this);
    edtHost->setPlaceholderText(QStringLiteral("服务器的计算机名或 IP 地址，如 192.168.1.10"));
    spnPort = MakeNamed<QSpinBox>("spnPort", this);
    spnPort->setRange(1, 65535);
    spnPort->setToolTip(QStringLiteral("PostgreSQL 通常用 5432"));
    edtDatabase = MakeNamed<QLineEdit>("edtDatabase", this);
    edtUser = MakeNamed<QLineEdit>("edtUser", this);
    edtUser->setToolTip(QStringLiteral("数据库服务器上的登录名（不是本程序的用户名）"));
    edtPassword = MakeNamed<QLineEdit>("edtPassword", this);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setPlaceholderText(QStringLiteral("只用于测试连接和写入口令文件，本程序不保存"));
    lblPasswordFile = MakeNamed<QLabel>("lblPasswordFile", this);
    lblPasswordFile->setWordWrap(true);
    btnTest = MakeNamed<QPushButton>("btnTest", QStringLiteral("测试连接"), this);
    btnTest->setToolTip(QStringLiteral("用上面填写的设置试着连接数据库（还没有保存）"));
    // Push buttons in a QDialog are auto-default, so one with the focus would take Enter for
    // itself. Turning that off here and for the close button leaves Enter to saving.
    btnTest->setAutoDefault(false);
    btnSave = MakeNamed<QPushButton>("btnSave", QStringLiteral("保存"), this);
    btnSave->setDefault(true);
    btnSave->setToolTip(QStringLiteral("保存连接设置（Ctrl+S），下次操作起使用"));
    btnClose = MakeNamed<QPushButton>("btnClose", QStringLiteral("关闭"), this);
    btnClose->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("数据库："), cbbKind);
    form->addRow(QString(), lblKind);
    form->addRow(QStringLiteral("服务器地址："), edtHost);
    form->addRow(QStringLiteral("端口："), spnPort);
    form->addRow(QStringLiteral("数据库名："), edtDatabase);
    form->addRow(QStringLiteral("用户名："), edtUser);
    form->addRow(QStringLiteral("密码："), edtPassword);
    form->addRow(QString(), lblPasswordFile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(520);
    setTabOrder(cbbKind, edtHost);
    setTabOrder(edtHost, spnPort);
    setTabOrder(spnPort, edtDatabase);
    setTabOrder(edtDatabase, edtUser);
    setTabOrder(edtUser, edtPassword);
    setTabOrder(edtPassword, btnTest);
    setTabOrder(btnTest, btnSave);
    setTabOrder(btnSave, btnClose);

    connect(cbbKind, &QComboBox::currentIndexChanged, this, &TfrmConnectionSettings::UpdateState);
    // The password box is left out because no note depends on its text.
    for (QLineEdit* box : {edtHost, edtDatabase, edtUser})
        connect(box, &QLineEdit::textChanged, this, &TfrmConnectionSettings::UpdateState);
    connect(spnPort, &QSpinBox::valueChanged, this, &TfrmConnectionSettings::UpdateState);
    connect(btnTest, &QPushButton::clicked, this, &TfrmConnectionSettings::btnTestClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmConnectionSettings::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &TfrmConnectionSettings::btnSaveClick);

    // Comes last because it fills the boxes and runs UpdateState, which needs every control to
    // exist.
    ShowValues(ConnectionSettings::Load());
}

void TfrmConnectionSettings::ShowValues(const ConnectionSettings::Values& values) {
    cbbKind->setCurrentIndex(values.kind == DatabaseKind::PostgreSQL ? 1 : 0);
    edtHost->setText(values.server.host);
    // The spin box limits what it is given: a stored port of 0 shows as 1, and 70000 as 65535.
    spnPort->setValue(values.server.port);
    edtDatabase->setText(values.server.database);
    edtUser->setText(values.server.user);
    // A password is never filled in from storage; the note below the box says whether the password
    // file has one.
    edtPassword->clear();
    // The setters above signal only when a value really changes. With the file kind the index is
    // already 0 on first filling, so without this call the boxes and notes might not be set up.
    UpdateState();
}

ConnectionSettings::Values TfrmConnectionSettings::TypedValues() const {
    // Any index other than 1, including the -1 of an empty selection, gives the file kind, so
    // kKinds is never read out of range.
    return {kKinds[cbbKind->currentIndex() == 1 ? 1 : 0],
            {edtHost->text().trimmed(), spnPort->value(), edtDatabase->text().trimmed(),
             edtUser->text().trimmed()}};
}

void TfrmConnectionSettings::UpdateState() {
    const ConnectionSettings::Values values = TypedValues();
    const bool server = values.kind == DatabaseKind::PostgreSQL;
    // The element type is spelled out because the boxes are of different classes and the list's
    // type could not be deduced.
    for (QWidget* box : std::initializer_list<QWidget*>{edtHost, spnPort, edtDatabase, edtUser, edtPassword})
        box->setEnabled(server);
    // For the file kind the password file isn't consulted at all. The disabled server boxes keep
    // their text, which TypedValues still returns and saving still stores.
    if (!server) {
        lblKind->setText(QStringLiteral("只有这一台电脑使用的数据，放在程序文件夹中的数据库文件 %1 里。")
                             .arg(QDir::toNativeSeparators(DatabaseSession::DatabasePath())));
        lblPasswordFile->clear();
        return;
    }
    lblKind->setText(QStringLiteral("几台电脑共用数据库服务器上的同一套数据；服务器由管理员安装和备份。"));
    const QString path = QDir::toNativeSeparators(PasswordFile::Path());
    // Looked up again at each change, so the note follows the address, port, database and user as
    // they are typed.
    const QString where =
        PasswordFile::HasEntry(values.server)
            ? QStringLiteral("口令文件中已有这个连接的密码。")
            : QStringLiteral("口令文件中还没有这个连接的密码：请在上面输入，保存时可以写入。");
    // The path is filled in before the second sentence is appended, so arg works on the first text
    // alone.
    lblPasswordFile->setText(
        QStringLiteral(
            "本程序不保存密码。连接数据库服务器的密码放在本机用户的口令文件 %1 中（只有这个用户能读）。")
            .arg(path) +
        where);
}

// Tries the values as they stand in the boxes and writes nothing, so a failed test leaves the
// stored settings untouched.
void TfrmConnectionSettings::btnTestClick() {
    const ConnectionSettings::Values values = TypedValues();
    if (const QString problem = ConnectionSettings::Problem(values); !problem.isEmpty()) {
        ShowTip(problem);
        return;
    }
    QString reason;
    // An empty password box is passed on as it is; the connection then relies on the password
    // file.
    if (TestConnection(ConnectionSettings::OptionsFor(values, edtPassword->text()), &reason))
        ShowDone(QStringLiteral("连接成功：%1").arg(ConnectionSettings::Description(values)));
    else
        ShowError(QStringLiteral("连接失败：%1\n\n%2").arg(ConnectionSettings::Description(values), reason));
}

bool TfrmConnectionSettings::btnSaveClick() {
    const ConnectionSettings::Values values = TypedValues();
    // Checked before anything is written, so incomplete server details never reach the settings
    // file.
    if (const QString problem = ConnectionSettings::Problem(values); !problem.isEmpty()) {
        ShowTip(problem);
        return false;
    }
    if (!ConnectionSettings::Save(values)) {
        ShowError(QStringLiteral("无法写入设置文件（Data/Config.ini），连接设置没有保存。"));
        return false;
    }
    // Asked only for a server and only when a password was typed. If storing it fails, the
    // settings are already saved, but the window stays open with the password still in its box, so
    // the user can try again.
    if (values.kind == DatabaseKind::PostgreSQL && !edtPassword->text().isEmpty() &&
        !OfferPasswordFile(values.server))
        return false;
    ShowDone(QStringLiteral("连接设置已保存：%1").arg(ConnectionSettings::Description(values)));
    // Reached only when nothing is left to correct; it closes the window with the accepted result,
    // which a caller can tell from the close button's reject.
    accept();
    return true;
}

bool TfrmConnectionSettings::OfferPasswordFile(const ServerAddress& server) {
    const QString path = QDir::toNativeSeparators(PasswordFile::Path());
    // Declining is not a failure: it answers true, so saving goes on to its end without the
    // password being kept.
    if (!AskConfirm(
            QStringLiteral("把输入的密码写入口令文件 %1 吗？\n\n这个文件只有本机的当前用户能读；本程序不在"
                           "设置文件中保存密码。选【否】则密码不保存，需要由管理员写入口令文件。")
                .arg(path)))
        return true;
    // Store answers with the reason for a failure, and with empty text when the password was
    // written. The password is passed untrimmed, the same text the connection test uses.
    const QString error = PasswordFile::Store(server, edtPassword->text());
    if (!error.isEmpty()) {
        ShowError(QStringLiteral("连接设置已保存，但密码没有写入：%1").arg(error));
        return false;
    }
    // Once stored, the password has no further use here, so it doesn't stay in the box.
    edtPassword->clear();
    return true;
}
