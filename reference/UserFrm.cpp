/*
 * Runs the user manager: a form above a grid of users, with the rules left to UserAccounts. The
 * window moves between two states. After btnCancelClick() no row is chosen and only adding is
 * possible; after sgClick() a row is loaded, and editing and, where allowed, deleting replace
 * adding. m_user holds the chosen row, and its Id tells the edit and the deletion which user is
 * meant. The three changing buttons end in ShowOutcome(), which on success reloads the grid,
 * returns to the add state and emits usersChanged().
 */
#include "reference/UserFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/BaseHelper.h"
#include "reference/UserAccounts.h"
#include "widgets/NamedControl.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Grid columns.
constexpr int kColId = 1;
constexpr int kColName = 2;
constexpr int kColPower = 3;
constexpr int kColStatus = 4;

// Echo mode hides the typed characters on screen only; text() still returns them as typed.
QLineEdit* PasswordBox(const char* name, QWidget* parent) {
    auto* box = MakeNamed<QLineEdit>(name, parent);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

TfrmUser::TfrmUser(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("用户管理"));

    lblNote = MakeNamed<QLabel>(
        "lblNote",
        QStringLiteral("1、只有【超级管理员】权限才能进入到本界面；2、只有【管理员】权限才能修改删除单据"),
        this);
    lblNote->setStyleSheet(QStringLiteral("color: #c00000;"));

    grpEdit = MakeNamed<QGroupBox>("grpEdit", QStringLiteral("编辑"), this);
    edtRealname = MakeNamed<QLineEdit>("edtRealname", grpEdit);
    edtPassword = PasswordBox("edtPassword", grpEdit);
    edtPassword->setToolTip(QStringLiteral("修改用户时，新密码和确认密码都留空则保留原来的密码"));
    edtConfPassword = PasswordBox("edtConfPassword", grpEdit);
    edtConfPassword->setToolTip(edtPassword->toolTip());
    chkClearPassword = MakeNamed<QCheckBox>("chkClearPassword", QStringLiteral("清除密码"), grpEdit);
    chkClearPassword->setToolTip(
        QStringLiteral("勾选后点“修改”，这个用户的密码被清空，登录时密码留空即可（两个密码框要留空）"));
    cbbPower = MakeNamed<QComboBox>("cbbPower", grpEdit);
    // The picker offers the super administrator's role too, because that user's row must be shown;
    // cbbPowerChange() takes the choice back when the clerk makes it.
    cbbPower->addItems(UserAccounts::Roles());
    cbbStatus = MakeNamed<QComboBox>("cbbStatus", grpEdit);
    cbbStatus->addItems(UserAccounts::Statuses());
    cbbStatus->setToolTip(QStringLiteral("“失效”的用户不能登录"));

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("用户名"), edtRealname);
    left->addRow(QStringLiteral("新密码"), edtPassword);
    left->addRow(QStringLiteral("确认密码"), edtConfPassword);
    left->addRow(QString(), chkClearPassword);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("权限"), cbbPower);
    right->addRow(QStringLiteral("状态"), cbbStatus);
    auto* fields = new QHBoxLayout(grpEdit);
    fields->addLayout(left, 1);
    fields->addSpacing(24);
    fields->addLayout(right, 1);

    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示: "), this);
    lblMsg->setStyleSheet(QStringLiteral("color: #c00000;"));

    btnCancel = MakeNamed<QPushButton>("btnCancel", QStringLiteral("取消"), this);
    btnDelete = MakeNamed<QPushButton>("btnDelete", QStringLiteral("删除"), this);
    btnEdit = MakeNamed<QPushButton>("btnEdit", QStringLiteral("修改"), this);
    btnAdd = MakeNamed<QPushButton>("btnAdd", QStringLiteral("增加"), this);
    // In a dialog, Enter can press an auto-default button; switching this off keeps Enter in a
    // text field from triggering a change.
    for (QPushButton* button : {btnCancel, btnDelete, btnEdit, btnAdd})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btnCancel, btnDelete, btnEdit, btnAdd})
        buttons->addWidget(button);
    buttons->addStretch();

    grpUsers = MakeNamed<QGroupBox>("grpUsers", QStringLiteral("用户: 0"), this);
    sg = MakeNamed<StringGrid>("sg", grpUsers);
    // The order of the columns must match the kCol constants, by which sgClick() reads a chosen
    // row back.
    sg->SetColumns({{QStringLiteral("序号"), 60, Qt::AlignHCenter},
                    {QStringLiteral("ID"), -1},
                    {QStringLiteral("用户名"), 200},
                    {QStringLiteral("权限"), 200},
                    {QStringLiteral("状态"), 200}});
    auto* usersLayout = new QVBoxLayout(grpUsers);
    usersLayout->addWidget(sg);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNote);
    layout->addWidget(grpEdit);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    layout->addWidget(grpUsers, 1);
    setFixedSize(720, 600);

    connect(sg, &StringGrid::rowChosen, this, &TfrmUser::sgClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmUser::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmUser::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmUser::btnDeleteClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUser::btnCancelClick);
    // Only a choice of the clerk's (mouse, keys, wheel) is checked, not the row click setting the picker.
    connect(cbbPower, &QComboBox::activated, this, &TfrmUser::cbbPowerChange);

    // Puts the fields and buttons into the add state from the start; this also fills m_user before
    // any slot can use it.
    btnCancelClick();
}

void TfrmUser::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar: the fields keep what the clerk typed
    // Each opening reads the users again and drops what was left in the form from last time,
    // including typed passwords.
    LoadUsers();
    btnCancelClick();
}

void TfrmUser::LoadUsers() {
    const QList<TUser> users = UserAccounts::LoadUsers();
    QList<QStringList> records;
    // The four values land in columns 1 to 4, in the order of the kCol constants; the running
    // number in column 0 is not part of a record.
    for (const TUser& user : users)
        records << QStringList{user.Id, user.Realname, user.Power, user.Status};
    // After a failed read the list is what UserAccounts::LoadUsers() returned, and the title's
    // count follows the same list, so grid and title agree.
    sg->SetRecords(records);
    grpUsers->setTitle(QStringLiteral("用户: %1").arg(users.size()));
}

void TfrmUser::sgClick(int row) {
    // Guards against a row outside the grid, such as the -1 that stands for no current row.
    if (row < 0 || row >= sg->rowCount())
        return;
    // The third member stays empty: the grid carries no password, and editing works from the
    // password fields alone.
    m_user = TUser{sg->Text(row, kColId), sg->Text(row, kColName), QString(), sg->Text(row, kColPower),
                   sg->Text(row, kColStatus)};
    edtRealname->setText(m_user.Realname);
    SetComboBox(cbbPower, m_user.Power);
    SetComboBox(cbbStatus, m_user.Status);
    // The one super administrator keeps his role and status and his row stays.
    const bool super = m_user.Power == kRoleSuper;
    // Mirrors the rules that UserAccounts enforces again on saving. Both directions are set, so
    // choosing another user after the super administrator unlocks the pickers.
    cbbPower->setEnabled(!super);
    cbbStatus->setEnabled(!super);
    chkClearPassword->setEnabled(true);
    // Adding is off while a row is loaded, so the loaded name is not submitted as a new user by
    // mistake; "取消" brings it back.
    btnAdd->setEnabled(false);
    btnEdit->setEnabled(true);
    btnDelete->setEnabled(!super);
}

void TfrmUser::btnAddClick() {
    // clearPassword is passed as false, since the tick box applies only to an existing user and is
    // disabled in the add state.
    const UserAccounts::Outcome outcome =
        UserAccounts::AddUser({edtRealname->text(), edtPassword->text(), edtConfPassword->text(),
                               cbbPower->currentText(), cbbStatus->currentText(), false});
    ShowOutcome(outcome.done, outcome.message);
}

void TfrmUser::btnEditClick() {
    // m_user.Id names the row that was clicked, so changing the name in the form renames that user
    // instead of looking for another. An empty Id is refused by EditUser(). The logged-in user is
    // left to the default argument.
    const UserAccounts::Outcome outcome = UserAccounts::EditUser(
        m_user.Id, {edtRealname->text(), edtPassword->text(), edtConfPassword->text(),
                    cbbPower->currentText(), cbbStatus->currentText(), chkClearPassword->isChecked()});
    ShowOutcome(outcome.done, outcome.message);
}

void TfrmUser::btnDeleteClick() {
    // The confirmation is asked inside DeleteUser(); when the clerk declines, the outcome is not
    // done and the form stays as it is.
    const UserAccounts::Outcome outcome = UserAccounts::DeleteUser(m_user.Id);
    ShowOutcome(outcome.done, outcome.message);
}

void TfrmUser::ShowOutcome(bool done, const QString& message) {
    lblMsg->setText(message);
    // After a refusal the fields and the chosen row remain, so the clerk can correct the entry and
    // press the button again.
    if (!done)
        return;
    LoadUsers();
    // The reset does not touch lblMsg, so the success message set above stays readable.
    btnCancelClick();
    // Emitted last, when the grid and the form already show the new state.
    emit usersChanged();
}

void TfrmUser::btnCancelClick() {
    // The empty Id marks that no user is chosen; role and status are the defaults that the pickers
    // get below.
    m_user = TUser{QString(), QString(), QString(), kRoleUser, kStatusValid};
    edtRealname->clear();
    edtPassword->clear();
    edtConfPassword->clear();
    chkClearPassword->setChecked(false);
    chkClearPassword->setEnabled(false); // a new user's password is whatever the two fields say
    SetComboBox(cbbPower, kRoleUser);
    SetComboBox(cbbStatus, kStatusValid);
    // The pickers must be enabled again here, because sgClick() locks them for the super
    // administrator.
    edtRealname->setEnabled(true);
    cbbPower->setEnabled(true);
    cbbStatus->setEnabled(true);
    btnAdd->setEnabled(true);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
    sg->clearSelection();
    // Clearing the selection alone leaves the current cell in place; -1, -1 removes that as well,
    // so no row remains marked as current.
    sg->setCurrentCell(-1, -1);
}

void TfrmUser::cbbPowerChange() {
    if (cbbPower->currentText() != kRoleSuper)
        return;
    ShowTip(QStringLiteral("只能存在一个【超级管理员】"));
    // Falls back to the role the user was loaded with, not to the last one picked: for a loaded
    // "管理员", choosing "普通用户" and then "【超级管理员】" returns to "管理员". Without a chosen user, m_user
    // carries the ordinary role. Setting the picker from code does not emit activated, so this
    // slot is not entered again.
    SetComboBox(cbbPower, m_user.Power != kRoleSuper && !m_user.Power.isEmpty() ? m_user.Power : kRoleUser);
}
