#pragma once

#include "db/SqlConnection.h"

// The program's one database connection. It is opened on first use and kept; it is opened again when the
// database path (program folder), the cipher-key flag or the key changes, so a change takes effect at the
// next call. Only the user-interface thread uses it. While it is open, the program holds the file's
// DatabaseLock shared.
class DatabaseSession {
public:
    // The database file: Data/Data.dll in the program folder.
    static QString DatabasePath();

    // The cipher-key flag: true means the database file carries no key.
    static bool CipherKeyFlag();
    static void SetCipherKeyFlag(bool fileHasNoKey);
    // The key of the database file (from the settings file). Never shown or logged.
    static void SetKey(const QString& key);
    // Loads the flag (DBPwdEmpty) and the key (DBKey) from the settings file.
    static void LoadSettings();
    // How long a statement waits for another program's lock before it reports "database is locked".
    static void SetBusyTimeout(int milliseconds);

    // What a connection opened now would use.
    static SqlConnection::Options CurrentOptions();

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
