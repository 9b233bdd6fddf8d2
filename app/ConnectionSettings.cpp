/*
 * Moves the connection settings between the settings file, the running DatabaseSession and the
 * values being edited. Callers run Problem before OptionsFor or Save, as neither of these checks
 * the values itself.
 */
#include "app/ConnectionSettings.h"

#include "db/DatabaseSession.h"
#include "helpers/IniHelper.h"
#include "helpers/SettingKeys.h"

// Reads the file again first, so the values are those stored now, not those of an earlier load.
ConnectionSettings::Values ConnectionSettings::Load() {
    DatabaseSession::LoadSettings();
    return {DatabaseSession::Kind(), DatabaseSession::Server()};
}

QString ConnectionSettings::Problem(const Values& values) {
    // The file kind needs no server details, so whatever stands in those fields is accepted.
    if (values.kind != DatabaseKind::PostgreSQL)
        return QString();
    if (values.server.host.trimmed().isEmpty())
        return QStringLiteral("请填写数据库服务器的地址（计算机名或 IP 地址）");
    if (values.server.port < 1 || values.server.port > 65535)
        return QStringLiteral("端口应为 1 到 65535 之间的数字（PostgreSQL 通常用 5432）");
    if (values.server.database.trimmed().isEmpty())
        return QStringLiteral("请填写数据库名");
    if (values.server.user.trimmed().isEmpty())
        return QStringLiteral("请填写用户名（数据库服务器上的登录名）");
    return QString();
}

ConnectionOptions ConnectionSettings::OptionsFor(const Values& values, const QString& password) {
    if (values.kind != DatabaseKind::PostgreSQL)
        return DatabaseSession::FileOptions();
    // Starts from the session's server options and replaces just the address and password, so the
    // other options stay as the session has them.
    ConnectionOptions options = DatabaseSession::ServerOptions();
    options.server = {values.server.host.trimmed(), values.server.port, values.server.database.trimmed(),
                      values.server.user.trimmed()};
    // Unlike the names, the password is not trimmed: spaces in it may count.
    options.password = password.toUtf8();
    return options;
}

bool ConnectionSettings::Save(const Values& values) {
    // The server's details are written for the file kind too, so they are still there when the
    // user switches back.
    const bool written = WriteSetting(Setting::DBKind, KindText(values.kind)) &&
                         WriteSetting(Setting::PgHost, values.server.host.trimmed()) &&
                         WriteSetting(Setting::PgPort, values.server.port) &&
                         WriteSetting(Setting::PgDatabase, values.server.database.trimmed()) &&
                         WriteSetting(Setting::PgUser, values.server.user.trimmed());
    // What was written is what the next call uses; a half-written file is read back as it is.
    DatabaseSession::LoadSettings();
    return written;
}

QString ConnectionSettings::Description(const Values& values) {
    return values.kind == DatabaseKind::PostgreSQL ? QStringLiteral("网络版 %1").arg(values.server.Where())
                                                   : QStringLiteral("单机版");
}
