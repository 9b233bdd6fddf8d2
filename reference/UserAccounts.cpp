#include "reference/UserAccounts.h"

#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"
#include "receipts/AuditTrail.h"

#include <optional>

namespace {

const QString kTable = QStringLiteral("tb_User");

const QString kPasswordsDiffer = QStringLiteral("提示: 两次输入的密码不相同");
const QString kNameMissing = QStringLiteral("提示: 用户名不能为空");
const QString kOnlyOneSuper = QStringLiteral("提示: 只能存在一个【超级管理员】");
const QString kUnknownRole = QStringLiteral("提示: 权限只能是“普通用户”或“管理员”");
const QString kUnknownStatus = QStringLiteral("提示: 状态只能是“有效”或“失效”");

UserAccounts::Outcome Refused(const QString& message) {
    return {false, message};
}

// The row key as the grid carries it; nothing for a blank or broken key.
std::optional<qint64> RowId(const QString& id) {
    bool ok = false;
    const qint64 value = id.trimmed().toLongLong(&ok);
    // Zero and negative numbers count as broken keys too: " 7 " gives 7, while "", "0" and "-3"
    // give nothing.
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

bool IsLoggedIn(qint64 id, const TUser& loggedIn) {
    // Both sides are compared as numbers, so blanks around the logged-in user's Id do not matter.
    // Without a usable Id nobody counts as logged in, and the result is false.
    const std::optional<qint64> own = RowId(loggedIn.Id);
    return own && *own == id;
}

// The stored row of a user: name, role and status (and whether it was found); found is false after a
// failure that has been shown, too.
struct StoredUser {
    bool found = false;
    QString realname;
    QString power;
    QString status;
};

StoredUser ReadStoredUser(qint64 id) {
    StoredUser user;
    ResultSet row;
    // The row count is looked at only after the query succeeded. A failed query and an unknown ID
    // both return the default user with found false, so callers answer both with the same failure
    // text.
    if (!GetQuery(row, QStringLiteral(" select RealName, Power, Status\n from   tb_User\n where  ID = ?\n"),
                  {id}) ||
        row.RecordCount() == 0)
        return user;
    row.First();
    user.found = true;
    user.realname = row.AsString(QStringLiteral("RealName"));
    user.power = row.AsString(QStringLiteral("Power"));
    user.status = row.AsString(QStringLiteral("Status"));
    return user;
}

// Why the role and status cannot be given to a user other than the super administrator; empty when they can.
QString RoleAndStatusRefusal(const QString& power, const QString& status) {
    // Tested before the list, because Roles() contains the super administrator's role as well and
    // would let it through.
    if (power == kRoleSuper)
        return kOnlyOneSuper;
    if (!UserAccounts::Roles().contains(power))
        return kUnknownRole;
    if (!UserAccounts::Statuses().contains(status))
        return kUnknownStatus;
    return QString();
}

// Runs one statement on the users with its line "用户变更" in the audit trail, in one transaction; true when
// a row changed (a failure has been shown). The details never hold a password or its hash.
bool ChangeUsers(const QString& sql, const SqlParams& params, const QString& details) {
    return AuditTrail::RunShown(QStringLiteral("ExecSQL"),
                                [&](SqlConnection& connection, AuditTrail::Entry* entry, SqlError* error) {
                                    qint64 changes = 0;
                                    if (!connection.Execute(sql, params, &changes, error))
                                        return AuditTrail::Outcome::Failed;
                                    if (changes == 0)
                                        return AuditTrail::Outcome::Unchanged;
                                    *entry = {AuditTrail::kUsers, {}, details, {}};
                                    return AuditTrail::Outcome::Done;
                                }) == AuditTrail::Outcome::Done;
}

QString UserText(const QString& name, const QString& power, const QString& status) {
    return QStringLiteral("%1（权限：%2，状态：%3）").arg(name, power, status);
}

} // namespace

// Includes the super administrator's role, so a picker filled from it can show that user's row;
// RoleAndStatusRefusal() keeps the role from being given to others.
const QStringList& UserAccounts::Roles() {
    static const QStringList roles{kRoleUser, kRoleAdmin, kRoleSuper};
    return roles;
}

const QStringList& UserAccounts::Statuses() {
    static const QStringList statuses{kStatusValid, kStatusInvalid};
    return statuses;
}

QList<TUser> UserAccounts::LoadUsers(bool* ok) {
    QList<TUser> users;
    ResultSet rows;
    // Sorting by ID after the name gives users of the same name a fixed order; such users can
    // exist because EditUser() does not check for duplicates.
    const bool read = GetQuery(
        rows,
        QStringLiteral(" select ID, RealName, Power, Status\n from   tb_User\n order  by RealName, ID\n"));
    // The pointer is optional; a caller that passes none cannot tell a failed read from a table
    // without users.
    if (ok)
        *ok = read;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TUser user;
        user.Id = rows.AsString(QStringLiteral("ID"));
        user.Realname = rows.AsString(QStringLiteral("RealName"));
        user.Power = rows.AsString(QStringLiteral("Power"));
        user.Status = rows.AsString(QStringLiteral("Status"));
        users << user;
    }
    return users;
}

UserAccounts::Outcome UserAccounts::AddUser(const UserInput& input) {
    const QString name = input.realname.trimmed();
    const QString password = input.password.trimmed();
    if (password != input.confPassword.trimmed())
        return Refused(kPasswordsDiffer);
    if (name.isEmpty())
        return Refused(kNameMissing);
    const QString power = input.power.trimmed();
    const QString status = input.status.trimmed();
    if (const QString refusal = RoleAndStatusRefusal(power, status); !refusal.isEmpty())
        return Refused(refusal);
    if (Exists(kTable, QStringLiteral("RealName"), name))
        return Refused(QStringLiteral("提示: 用户名已存在:") + name);
    const QString hash = PasswordHash::Hash(password);
    if (hash.isEmpty() ||
        !ChangeUsers(QStringLiteral(" insert into tb_User ([RealName], [Password], [Power], [Status])\n"
                                    " values (?, ?, ?, ?)\n"),
                     {name, hash, power, status},
                     QStringLiteral("增加用户：") + UserText(name, power, status)))
        return Refused(QStringLiteral("提示: 增加失败"));
    return {true, QStringLiteral("提示: 增加成功")};
}

UserAccounts::Outcome UserAccounts::EditUser(const QString& id, const UserInput& input,
                                             const TUser& loggedIn) {
    const QString failed = QStringLiteral("提示: 修改失败");
    const std::optional<qint64> rowId = RowId(id);
    if (!rowId)
        return Refused(QStringLiteral("提示: 请先在下面的列表中点选要修改的用户"));
    const QString password = input.password.trimmed();
    if (password != input.confPassword.trimmed())
        return Refused(kPasswordsDiffer);
    if (input.clearPassword && !password.isEmpty())
        return Refused(QStringLiteral("提示: 勾选“清除密码”时，新密码和确认密码都要留空"));
    const QString name = input.realname.trimmed();
    if (name.isEmpty())
        return Refused(kNameMissing);

    const StoredUser stored = ReadStoredUser(*rowId);
    if (!stored.found)
        return Refused(failed);
    QString power = input.power.trimmed();
    QString status = input.status.trimmed();
    if (stored.power == kRoleSuper) {
        // The one super administrator keeps his role and status; only his name and password change.
        power = stored.power;
        status = stored.status;
    } else if (const QString refusal = RoleAndStatusRefusal(power, status); !refusal.isEmpty()) {
        return Refused(refusal);
    }
    if (status == kStatusInvalid && stored.status != kStatusInvalid && IsLoggedIn(*rowId, loggedIn))
        return Refused(QStringLiteral("提示: 不能把当前登录的帐号设为失效"));

    // Both password fields empty keep the stored password, unless "清除密码" asks to empty it.
    const bool keepPassword = password.isEmpty() && !input.clearPassword;
    QStringList details{QStringLiteral("修改用户：") + stored.realname};
    const std::pair<QString, std::pair<QString, QString>> fields[] = {
        {QStringLiteral("用户名"), {stored.realname, name}},
        {QStringLiteral("权限"), {stored.power, power}},
        {QStringLiteral("状态"), {stored.status, status}}};
    for (const auto& [caption, values] : fields) {
        if (values.first != values.second)
            details << AuditTrail::Changed(caption, values.first, values.second);
    }
    if (!keepPassword)
        details << (password.isEmpty() ? QStringLiteral("密码已清除") : QStringLiteral("密码已更改"));
    bool changed = false;
    if (keepPassword) {
        changed = ChangeUsers(QStringLiteral(" update tb_User\n"
                                             " set    [RealName] = ?, [Power] = ?, [Status] = ?\n"
                                             " where  ID = ?\n"),
                              {name, power, status, *rowId}, AuditTrail::Joined(details));
    } else {
        const QString hash = PasswordHash::Hash(password);
        changed =
            !hash.isEmpty() &&
            ChangeUsers(QStringLiteral(" update tb_User\n"
                                       " set    [RealName] = ?, [Password] = ?, [Power] = ?, [Status] = ?\n"
                                       " where  ID = ?\n"),
                        {name, hash, power, status, *rowId}, AuditTrail::Joined(details));
    }
    if (!changed)
        return Refused(failed);
    return {true, QStringLiteral("提示: 修改成功")};
}

UserAccounts::Outcome UserAccounts::DeleteUser(const QString& id, const TUser& loggedIn) {
    const QString failed = QStringLiteral("提示: 删除失败");
    const std::optional<qint64> rowId = RowId(id);
    if (!rowId)
        return Refused(QStringLiteral("提示: 请先在下面的列表中点选要删除的用户"));
    const StoredUser stored = ReadStoredUser(*rowId);
    if (!stored.found)
        return Refused(failed);
    if (stored.power == kRoleSuper)
        return Refused(QStringLiteral("提示: 【超级管理员】不能删除"));
    if (IsLoggedIn(*rowId, loggedIn))
        return Refused(QStringLiteral("提示: 不能删除当前登录的帐号"));
    if (!AskConfirm(QStringLiteral("确定要删除用户“%1”吗？\n\n删除后这个用户不能再登录，不能恢复。")
                        .arg(stored.realname)))
        return Refused(QStringLiteral("提示: 没有删除"));
    if (!ChangeUsers(QStringLiteral(" delete from tb_User\n where  ID = ?\n"), {*rowId},
                     QStringLiteral("删除用户：") + UserText(stored.realname, stored.power, stored.status)))
        return Refused(failed);
    return {true, QStringLiteral("提示: 删除成功")};
}

UserAccounts::Outcome UserAccounts::ChangePassword(const TModify& modify, const TUser& loggedIn) {
    const QString oldPassword = modify.OldPassword.trimmed();
    const QString newPassword = modify.NewPassword.trimmed();
    const QString confPassword = modify.ConfPassword.trimmed();
    // The old password is checked against the stored one, not against what was typed at the login.
    const std::optional<qint64> rowId = RowId(loggedIn.Id);
    ResultSet row;
    bool oldMatches = false;
    if (rowId &&
        GetQuery(row, QStringLiteral(" select [Password]\n from   tb_User\n where  ID = ?\n"), {*rowId})) {
        row.First();
        oldMatches =
            !row.Eof() && PasswordHash::Verify(row.AsString(QStringLiteral("Password")), oldPassword);
    }
    if (!oldMatches)
        return Refused(QStringLiteral("提示: 旧密码不正确"));
    if (newPassword != confPassword)
        return Refused(QStringLiteral("提示: 两次输入的新密码不相同"));
    const QString hash = PasswordHash::Hash(newPassword);
    if (hash.isEmpty() ||
        !ChangeUsers(QStringLiteral(" update tb_User\n set    [Password] = ?\n where  ID = ?\n"),
                     {hash, *rowId}, QStringLiteral("修改密码：%1 修改了自己的密码").arg(loggedIn.Realname)))
        return Refused(QStringLiteral("提示: 修改失败"));
    return {true, QStringLiteral("提示: 修改成功，下次登录生效")};
}

// The hash cannot be compared in SQL, so each matching row is read and the empty text verified
// against it; one match is enough.
bool UserAccounts::SuperAdministratorHasNoPassword() {
    ResultSet rows;
    if (!GetQuery(
            rows,
            QStringLiteral(" select [Password]\n from   tb_User\n where  Power = ?\n and    Status = ?\n"),
            {kRoleSuper, kStatusValid}))
        return false;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (PasswordHash::Verify(rows.AsString(QStringLiteral("Password")), QString()))
            return true;
    }
    return false;
}
