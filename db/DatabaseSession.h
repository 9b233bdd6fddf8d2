#pragma once

#include "db/SqlConnection.h"

// The program's one database connection. It is opened on first use and kept; it is opened again when the
// database changes (the kind, the program folder and the cipher-key flag or key of the file, the server's
// address), so a change takes effect at the next call, and when the server closed it or it broke (the next
// call after a lost connection gets a new one). Only the user-interface thread uses it. While it is open on
// the file, the program holds the file's DatabaseLock shared.
class DatabaseSession {
public:
    // The database file: Data/Data.dll in the program folder.
    static QString DatabasePath();

    // The kind of database the program works on (setting DBKind).
    static DatabaseKind Kind();
    static void SetKind(DatabaseKind kind);
    // The SQL pieces that differ between the kinds, for the kind in use.
    static const SqlDialect& Dialect() { return SqlDialect::For(Kind()); }
    // The server named by the settings PgHost, PgPort, PgDatabase and PgUser.
    static ServerAddress Server();
    static void SetServer(const ServerAddress& server);

    // The cipher-key flag: true means the database file carries no key.
    static bool CipherKeyFlag();
    static void SetCipherKeyFlag(bool fileHasNoKey);
    // The key of the database file (from the settings file). Never shown or logged.
    static void SetKey(const QString& key);
    // Loads the kind (DBKind), the server (PgHost, PgPort, PgDatabase, PgUser), the flag (DBPwdEmpty) and
    // the key (DBKey) from the settings file. A DBKind that names neither kind leaves the session without a
    // database: every call says so, rather than working on the file while the office expects the server.
    static void LoadSettings();
    // Why the settings name no database (a DBKind that names neither kind); empty when they do.
    static QString SettingsProblem();
    // How long a statement waits for another program's lock before it reports "database is locked".
    static void SetBusyTimeout(int milliseconds);

    // What a connection opened now would use: FileOptions() or ServerOptions(), as the kind says.
    static SqlConnection::Options CurrentOptions();
    // A connection to the file with the key settings, whatever the kind in use (for what only the file has:
    // its setup, backups, the restore, the cipher key).
    static SqlConnection::Options FileOptions();
    // A connection to the server of the settings, whatever the kind in use (for setting a server up).
    static SqlConnection::Options ServerOptions();

    // The shared connection, opened if needed; nullptr with the reason in error when it cannot be opened.
    static SqlConnection* Connection(SqlError* error);
    // Closes the shared connection (before the file is replaced, or when a test moves the program folder).
    static void CloseConnection();

    // The rows inserted, updated or deleted through the shared connection since the program started (over
    // every time it was opened): two readings that differ mean that the program changed the data between
    // them.
    static qint64 ChangeCount();
    // A read-only descriptor of the file the shared connection has open (its lock's), -1 when there is none.
    static int FileDescriptor();
};
