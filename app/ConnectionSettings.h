#pragma once

#include "db/ConnectionOptions.h"

#include <QString>

// What the window "连接设置" edits: which kind of database this workstation works on and, for a server, where
// it is and whom the program logs in as (settings DBKind, PgHost, PgPort, PgDatabase, PgUser of section
// Main). The password is none of them: it lies in the password file (db/PasswordFile.h).
namespace ConnectionSettings {

struct Values {
    DatabaseKind kind = DatabaseKind::SQLite;
    ServerAddress server;
};

// The settings as stored (a DBKind that names no kind reads as the file).
Values Load();
// What keeps values from naming a database ("请填写数据库服务器的地址"), empty when nothing does.
QString Problem(const Values& values);
// What a connection to the database values name opens: the file with the key settings, or the server with
// password (typed, not stored; empty: the password file's).
ConnectionOptions OptionsFor(const Values& values, const QString& password = QString());
// Writes the settings and makes the program use them at its next call. False when the settings file could
// not be written (the settings in use then stay as they were).
bool Save(const Values& values);
// "单机版" or "网络版 host:port/database": which database this is, in the clerk's words.
QString Description(const Values& values);

} // namespace ConnectionSettings
