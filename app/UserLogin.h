#pragma once

#include <QString>
#include <QStringList>

// Logging a user in, without widgets.
namespace UserLogin {

enum class Outcome {
    LoggedIn,   // CurrentUser is filled
    NoDatabase, // the database cannot be opened
    Refused,    // unknown name, wrong password or a disabled account (one answer for all three)
    // no valid user of that name has a password hash this program can check (damaged, or with costs above
    // the program's own): refused as well, but the stored hash needs an administrator
    UnusableHash,
};

// Checks the typed name and password (both trimmed) against the valid users' stored password hashes and,
// on success, fills CurrentUser (Id, Realname, Power from the user's row; Status "有效"). NoDatabase puts
// the reason into connectionError (when given).
Outcome LogIn(const QString& typedName, const QString& typedPassword, QString* connectionError = nullptr);

// What the login says when the database cannot be opened: "连接数据库失败" and, under "【详情】", the
// reason (which never holds the key).
QString ConnectionFailureText(const QString& reason);

// The names of the users who may log in, in table order; empty after a reported failure.
QStringList ValidUserNames();

} // namespace UserLogin
