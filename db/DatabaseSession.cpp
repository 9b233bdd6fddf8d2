#include "db/DatabaseSession.h"

#include "db/DatabaseLock.h"

#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"

namespace {

struct SessionState {
    bool noKey = false;
    QByteArray key = QByteArray(Setting::DBKey.defaultValue);
    int busyTimeoutMs = 5000;
    SqlConnection connection;
    // Held shared while the connection is open: a restore (of this or another process) sees that the file
    // is in use.
    DatabaseLock lock;
    // Rows changed through the connections closed since the program started.
    qint64 closedChanges = 0;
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
    CloseConnection();
    // A missing file, or one on a file system without such locks, is left to Open, which says what is wrong.
    if (State().lock.Take(wanted.path, DatabaseLock::Mode::Shared) == DatabaseLock::Outcome::Busy) {
        if (error)
            *error = SqlError::Other(QStringLiteral("数据库正在恢复，请稍后再试"));
        return nullptr;
    }
    if (!connection.Open(wanted, error)) {
        State().lock.Release();
        return nullptr;
    }
    return &connection;
}

void DatabaseSession::CloseConnection() {
    SessionState& state = State();
    if (state.connection.IsOpen())
        state.closedChanges += state.connection.TotalChanges();
    state.connection.Close();
    // Only now: closing the lock's descriptor would drop the connection's own locks on the file.
    state.lock.Release();
}

qint64 DatabaseSession::ChangeCount() {
    const SessionState& state = State();
    return state.closedChanges + (state.connection.IsOpen() ? state.connection.TotalChanges() : 0);
}

int DatabaseSession::FileDescriptor() {
    return State().connection.IsOpen() ? State().lock.Descriptor() : -1;
}
