/*
 * Holds the process-wide database settings and the single connection opened from them. The setters
 * for key and flag only change the stored state; Connection() builds the wanted options on each
 * call, compares them with those the connection was opened with, and reopens on a difference.
 * CloseConnection() leaves the settings alone, so the next Connection() can open again.
 */
#include "db/DatabaseSession.h"

#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"

namespace {

struct SessionState {
    bool noKey = false;
    QByteArray key = QByteArray(Setting::DBKey.defaultValue);
    int busyTimeoutMs = 5000;
    SqlConnection connection;
};

SessionState& State() {
    static SessionState state;
    return state;
}

} // namespace

QString DatabaseSession::DatabasePath() {
    return AppEnvironment::DataPath(QStringLiteral("Data/Data.dll"));
}

bool DatabaseSession::CipherKeyFlag() {
    return State().noKey;
}

void DatabaseSession::SetCipherKeyFlag(bool fileHasNoKey) {
    State().noKey = fileHasNoKey;
}

void DatabaseSession::SetKey(const QString& key) {
    State().key = key.toUtf8();
}

void DatabaseSession::LoadSettings() {
    SetCipherKeyFlag(ReadSetting(Setting::DBPwdEmpty));
    SetKey(ReadSetting(Setting::DBKey));
}

void DatabaseSession::SetBusyTimeout(int milliseconds) {
    State().busyTimeoutMs = milliseconds;
    // Closing makes the next Connection() open with the new timeout.
    CloseConnection();
}

SqlConnection::Options DatabaseSession::CurrentOptions() {
    SqlConnection::Options options;
    options.path = DatabasePath();
    // The flag is inverted here: noKey true gives useKey false, though the key is still filled in.
    options.useKey = !State().noKey;
    options.key = State().key;
    options.busyTimeoutMs = State().busyTimeoutMs;
    return options;
}

SqlConnection* DatabaseSession::Connection(SqlError* error) {
    SqlConnection& connection = State().connection;
    const SqlConnection::Options wanted = CurrentOptions();
    if (connection.IsOpen() && connection.OpenedWith().SameFileAndKey(wanted))
        return &connection;
    if (!connection.Open(wanted, error))
        return nullptr;
    return &connection;
}

void DatabaseSession::CloseConnection() {
    State().connection.Close();
}
