#include "db/DatabaseSession.h"

#include "db/DatabaseLock.h"

#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"

namespace {

struct SessionState {
    DatabaseKind kind = DatabaseKind::SQLite;
    bool kindUnknown = false; // DBKind names no kind
    QString kindText;
    ServerAddress server{QString::fromUtf8(Setting::PgHost.defaultValue), Setting::PgPort.defaultValue,
                         QString::fromUtf8(Setting::PgDatabase.defaultValue),
                         QString::fromUtf8(Setting::PgUser.defaultValue)};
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

DatabaseKind DatabaseSession::Kind() {
    return State().kind;
}

void DatabaseSession::SetKind(DatabaseKind kind) {
    State().kind = kind;
    State().kindUnknown = false;
}

ServerAddress DatabaseSession::Server() {
    return State().server;
}

void DatabaseSession::SetServer(const ServerAddress& server) {
    State().server = server;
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
    SetServer({ReadSetting(Setting::PgHost).trimmed(), ReadSetting(Setting::PgPort),
               ReadSetting(Setting::PgDatabase).trimmed(), ReadSetting(Setting::PgUser).trimmed()});
    const QString kindText = ReadSetting(Setting::DBKind);
    DatabaseKind kind = DatabaseKind::SQLite;
    if (kindText.trimmed().isEmpty() || KindFromText(kindText, &kind)) {
        SetKind(kind);
    } else {
        State().kind = DatabaseKind::SQLite;
        State().kindUnknown = true;
        State().kindText = kindText;
    }
}

void DatabaseSession::SetBusyTimeout(int milliseconds) {
    State().busyTimeoutMs = milliseconds;
    CloseConnection();
}

SqlConnection::Options DatabaseSession::CurrentOptions() {
    return State().kind == DatabaseKind::PostgreSQL ? ServerOptions() : FileOptions();
}

SqlConnection::Options DatabaseSession::FileOptions() {
    SqlConnection::Options options;
    options.path = DatabasePath();
    options.useKey = !State().noKey;
    options.key = State().key;
    options.busyTimeoutMs = State().busyTimeoutMs;
    return options;
}

SqlConnection::Options DatabaseSession::ServerOptions() {
    SqlConnection::Options options;
    options.kind = DatabaseKind::PostgreSQL;
    options.server = State().server;
    options.busyTimeoutMs = State().busyTimeoutMs;
    return options;
}

QString DatabaseSession::SettingsProblem() {
    if (!State().kindUnknown)
        return QString();
    return QStringLiteral("设置文件（Data/Config.ini）中 DBKind 的值“%1”不对：应为 SQLite（单机版）或 "
                          "PostgreSQL（网络版）")
        .arg(State().kindText);
}

SqlConnection* DatabaseSession::Connection(SqlError* error) {
    SessionState& state = State();
    if (const QString problem = SettingsProblem(); !problem.isEmpty()) {
        if (error)
            *error = SqlError::Other(problem);
        return nullptr;
    }
    SqlConnection& connection = state.connection;
    const SqlConnection::Options wanted = CurrentOptions();
    if (connection.IsOpen() && connection.OpenedWith().SameTarget(wanted) && connection.IsUsable())
        return &connection;
    CloseConnection();
    // A missing file, or one on a file system without such locks, is left to Open, which says what is wrong.
    // A server keeps its own locks.
    if (wanted.kind == DatabaseKind::SQLite &&
        State().lock.Take(wanted.path, DatabaseLock::Mode::Shared) == DatabaseLock::Outcome::Busy) {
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
