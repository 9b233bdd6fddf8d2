/*
 * Checks a login against the user table and keeps the accepted user in the shared CurrentUser
 * object, which LogIn begins to change before the password is verified.
 */
#include "app/UserLogin.h"

#include "app/CurrentUser.h"
#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"

QString UserLogin::ConnectionFailureText(const QString& reason) {
    const QString text = QStringLiteral("连接数据库失败");
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n【详情】\n") + reason;
}

UserLogin::Outcome UserLogin::LogIn(const QString& typedName, const QString& typedPassword,
                                    QString* connectionError) {
    // Tested first, so that an unreachable database is not mistaken for a wrong password.
    if (!TestConnection(connectionError))
        return Outcome::NoDatabase;
    TUser& user = CurrentUser();
    user.Realname = typedName.trimmed();
    // The typed password is checked against the stored hash and not kept.
    user.Password.clear();
    user.Status = kStatusValid;
    ResultSet rows;
    if (!GetQuery(
            rows,
            QStringLiteral(" select *       \n from  tb_User  \n where Realname = ?\n and   Status  = ?\n"),
            {user.Realname, user.Status}))
        return Outcome::Refused;
    const QString password = typedPassword.trimmed();
    bool unusable = false;
    // Several valid rows may share a name, so each is tried until one verifies. An unusable hash
    // is only remembered: if the second row matches, the login succeeds; if it does not, the
    // answer is UnusableHash rather than Refused.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString stored = rows.AsString(QStringLiteral("Password"));
        if (!PasswordHash::IsUsable(stored)) {
            unusable = true;
            continue;
        }
        if (!PasswordHash::Verify(stored, password))
            continue;
        // The id and power are taken over only here, after the password has matched.
        user.Id = rows.AsString(QStringLiteral("Id"));
        user.Realname = rows.AsString(QStringLiteral("Realname"));
        user.Power = rows.AsString(QStringLiteral("Power"));
        return Outcome::LoggedIn;
    }
    return unusable ? Outcome::UnusableHash : Outcome::Refused;
}

QStringList UserLogin::ValidUserNames() {
    QStringList names;
    ResultSet rows;
    if (!GetQuery(rows, QStringLiteral(" select *       \n from   tb_User \n where  Status = ?\n"),
                  {kStatusValid}))
        return names;
    for (rows.First(); !rows.Eof(); rows.Next())
        names << rows.AsString(QStringLiteral("Realname"));
    return names;
}
