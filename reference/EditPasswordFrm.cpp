/*
 * Lets the user type the old password, the new one and its confirmation, and hands all three to
 * UserAccounts::ChangePassword. The window makes no check of its own: the returned outcome
 * supplies the message and decides whether passwordChanged is emitted.
 */
#include "reference/EditPasswordFrm.h"

#include "reference/UserAccounts.h"
#include "widgets/NamedControl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* PasswordBox(const char* name, QWidget* parent) {
    auto* box = MakeNamed<QLineEdit>(name, parent);
    // The echo mode changes only what is displayed; text() still returns the characters typed.
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

TfrmEditPassword::TfrmEditPassword(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmEditPassword"));
    setWindowTitle(QStringLiteral("修改密码"));

    edtOldPassword = PasswordBox("edtOldPassword", this);
    edtOldPassword->setToolTip(QStringLiteral("现在的密码；还没有设置过密码时留空"));
    edtNewPassword = PasswordBox("edtNewPassword", this);
    edtConfPassword = PasswordBox("edtConfPassword", this);
    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示"), this);
    lblMsg->setStyleSheet(QStringLiteral("color: #ff0000;"));
    btnEdit = MakeNamed<QPushButton>("btnEdit", QStringLiteral("修改"), this);
    btnEdit->setDefault(true);
    btnClose = MakeNamed<QPushButton>("btnClose", QStringLiteral("关闭"), this);
    // In a Qt dialog an auto-default button takes over Enter while it has the focus; turning this
    // off leaves Enter to btnEdit.
    btnClose->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码"), edtOldPassword);
    form->addRow(QStringLiteral("新密码"), edtNewPassword);
    form->addRow(QStringLiteral("确认密码"), edtConfPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    setFixedSize(360, 200);

    connect(btnEdit, &QPushButton::clicked, this, &TfrmEditPassword::btnEditClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmEditPassword::btnCloseClick);
}

void TfrmEditPassword::btnEditClick() {
    // The values go in by position: old, new, confirmation. All three are texts, so swapping two
    // of them would still compile.
    const UserAccounts::Outcome outcome = UserAccounts::ChangePassword(
        TModify{edtOldPassword->text(), edtNewPassword->text(), edtConfPassword->text()});
    // The message is set before the signal, so it already shows the result when the connected
    // slots run.
    lblMsg->setText(outcome.message);
    if (outcome.done)
        emit passwordChanged();
}

void TfrmEditPassword::btnCloseClick() {
    close();
}
