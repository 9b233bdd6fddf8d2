#pragma once

#include "db/ResultSet.h"
#include "db/SqlError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

struct sqlite3;
struct sqlite3_stmt;

// Values bound to the "?" and ":name" parameters of a statement, in the order the parameters appear.
// An invalid QVariant binds NULL, a QByteArray a blob, integers and booleans an integer, doubles a real,
// anything else its text.
using SqlParams = QList<QVariant>;

// One open SQLCipher connection. Move-only; closes itself.
class SqlConnection {
public:
    struct Options {
        QString path;
        // With useKey the file is encrypted with key (4 KB cipher pages); without, it is a plain SQLite file
        // and key is not used.
        bool useKey = true;
        QByteArray key;
        // Create the file when it does not exist (setup only; a normal open of a missing file is an error).
        bool create = false;
        int busyTimeoutMs = 5000;

        bool SameFileAndKey(const Options& other) const {
            return path == other.path && useKey == other.useKey && (!useKey || key == other.key);
        }
    };

    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(SqlConnection&& other) noexcept;
    SqlConnection& operator=(SqlConnection&& other) noexcept;
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens the file and proves the key by reading the schema. A missing, empty or unreadable file, or a
    // wrong key, gives false and the reason in error.
    bool Open(const Options& options, SqlError* error);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const Options& OpenedWith() const { return m_options; }

    // Runs every statement of sql in turn (several may be separated by ";"). params are consumed by the
    // statements' parameters in order; a parameter whose name (without its ':', '@' or '$') is a key of named
    // takes that value instead. changes receives the number of rows inserted, updated or deleted.
    bool Execute(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error,
                 const QVariantMap& named = {});
    // Runs one statement that stays prepared on this connection until it closes, for a statement run
    // thousands of times in a row (the receipt insert of an import): later calls with the same text only bind
    // its "?" parameters and run it. Rows it returns are not kept. Text holding more than one statement, and
    // any statement while the console guard is on, runs as Execute.
    bool ExecuteRepeated(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error);
    // Runs sql and fetches the rows of its (last) result whole into result.
    bool Query(const QString& sql, const SqlParams& params, ResultSet* result, SqlError* error);
    // The same, also counting the rows the statements changed.
    bool Query(const QString& sql, const SqlParams& params, ResultSet* result, qint64* changes,
               SqlError* error);
    // The first column of the first row as text, empty when there is none (PRAGMA answers and the like).
    QString QueryValue(const QString& sql, SqlError* error = nullptr);

    qint64 LastInsertRowId() const;
    // The rows inserted, updated or deleted through this connection since it was opened.
    qint64 TotalChanges() const;

    // While on, a PRAGMA may only ask (a short list of read-only ones: table_info, integrity_check,
    // user_version without a value, ...), and statements may not attach or detach files, load extensions or
    // write the database elsewhere (sqlcipher_export, VACUUM INTO): what a typed statement must not do
    // behind the program's back. Such a statement fails with SQLITE_AUTH ("not authorized").
    void SetConsoleGuard(bool on);
    // The connection settings that are no longer what Open set (journal_mode, synchronous, foreign_keys,
    // query_only, locking_mode, writable_schema, busy_timeout); empty when all are.
    QStringList ChangedSettings();
    // True while a transaction begun by a statement is still open.
    bool InTransaction() const;
    sqlite3* Handle() const { return m_db; }

    // The version that "PRAGMA cipher_version" answers on a fresh in-memory connection; empty when the
    // linked library is not SQLCipher.
    static QString CipherVersion();
    // The SQLite version the linked library reports.
    static QString LibraryVersion();

private:
    bool Run(const QString& sql, const SqlParams& params, const QVariantMap& named, ResultSet* result,
             qint64* changes, SqlError* error);

    sqlite3* m_db = nullptr;
    Options m_options;
    bool m_consoleGuard = false;
    bool m_consoleRefused = false;            // set by the console's authorizer when it refuses
    QHash<QString, sqlite3_stmt*> m_repeated; // the statements ExecuteRepeated keeps prepared
};
