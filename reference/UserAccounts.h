#pragma once

#include "app/CurrentUser.h"

#include <QList>
#include <QString>
#include <QStringList>

// The three inputs of a password change, as typed.
struct TModify {
    QString OldPassword;
    QString NewPassword;
    QString ConfPassword;
};

// The users, their roles and their passwords, without widgets: what the user manager and the password
// window do. Passwords are stored only as hashes (PasswordHash), so that the login, the user manager and the
// password window agree. The user manager edits rows chosen by their Id and never the logged-in user's
// record (CurrentUser): a change to the logged-in user's own row counts from the next login. There is only
// one super administrator: no operation here gives that role, and his row keeps its role and status and is
// never deleted. Every answer is the text of the window's message line ("提示: ..."). Each change has its
// line "用户变更" in the audit trail, written with it: who was added, changed (old → new) or deleted, and
// that a password changed, never the password or its hash.
namespace UserAccounts {

// The role picker's fixed list and the status picker's fixed list, in the order offered.
const QStringList& Roles();
const QStringList& Statuses();

// Every user ordered by name: Id, Realname, Power and Status (the password hash is not read). ok is false
// after a failure that has been shown.
QList<TUser> LoadUsers(bool* ok = nullptr);

// What the user manager's fields hold when "增加" or "修改" is pressed.
struct UserInput {
    QString realname;
    QString password;
    QString confPassword;
    QString power;
    QString status;
    // "清除密码" ticked: the edited user's password becomes empty (both password fields must be empty).
    bool clearPassword = false;
};

// The outcome of an action: whether the database was changed, and the message line's text.
struct Outcome {
    bool done = false;
    QString message;
};

// Adds a user: the name is trimmed and must not be blank or present already, the two password fields
// (trimmed) must agree, the role is "普通用户" or "管理员" and the status "有效" or "失效".
Outcome AddUser(const UserInput& input);
// Changes the user with this Id. Both password fields empty keep the stored password, unless
// clearPassword asks to empty it; the super administrator's row keeps its role and status whatever the
// pickers say; nobody becomes super administrator; the logged-in user cannot set his own account "失效".
// Another user's name may be taken (no duplicate check on a change).
Outcome EditUser(const QString& id, const UserInput& input, const TUser& loggedIn = CurrentUser());
// Deletes the user with this Id after the clerk confirmed it (AskConfirm, naming the user). The super
// administrator's row and the logged-in user's own account are never deleted.
Outcome DeleteUser(const QString& id, const TUser& loggedIn = CurrentUser());

// The logged-in user changes his own password: the old one (trimmed) must be the stored one, the new one
// and its confirmation (trimmed) must agree; an empty new password is accepted. The login of the moment is
// not touched ("提示: 修改成功，下次登录生效").
Outcome ChangePassword(const TModify& modify, const TUser& loggedIn = CurrentUser());

// True while a valid super administrator can log in with an empty password; false also after a failure that
// has been shown.
bool SuperAdministratorHasNoPassword();

} // namespace UserAccounts
