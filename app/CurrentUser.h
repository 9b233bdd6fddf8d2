#pragma once

#include <QString>

// A user as the program holds it; every field is text.
struct TUser {
    QString Id;
    QString Realname;
    QString Password;
    QString Power;
    QString Status;
};

// The roles a user can have, and the user's status that allows a login.
inline const QString kRoleUser = QStringLiteral("普通用户");
inline const QString kRoleAdmin = QStringLiteral("管理员");
inline const QString kRoleSuper = QStringLiteral("超级管理员");
inline const QString kStatusValid = QStringLiteral("有效");
inline const QString kStatusInvalid = QStringLiteral("失效");

// The logged-in user, filled by the login; lives until the program ends.
TUser& CurrentUser();

// The two kinds of role check: anything but an ordinary user; only the super administrator.
inline bool IsNotOrdinaryUser(const TUser& user = CurrentUser()) {
    return user.Power != kRoleUser;
}
inline bool IsSuperAdministrator(const TUser& user = CurrentUser()) {
    return user.Power == kRoleSuper;
}
