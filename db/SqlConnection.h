#pragma once

#include "db/ConnectionOptions.h"
#include "db/ResultSet.h"
#include "db/SqlBackend.h"
#include "db/SqlDialect.h"
#include "db/SqlError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// One open database connection: the program's encrypted file (SQLCipher) or a database on a PostgreSQL
// server (libpq), as its options say. Callers write one SQL text for both (db/SqlDialect.h says what
// differs) and get the same typed results and the same errors. Move-only; closes itself.
class SqlConnection {
public:
    using Options = ConnectionOptions;

    SqlConnection();
    ~SqlConnection();
    SqlConnection(SqlConnection&& other) noexcept;
    SqlConnection& operator=(SqlConnection&& other) noexcept;
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens the database. The file: proves the key by reading the schema; a missing, empty or unreadable
    // file, or a wrong key, gives false and the reason in error. The server: logs in (the password from the
    // password file), checks that the database holds UTF-8 text, and sets the connection up.
    bool Open(const Options& options, SqlError* error);
    void Close();
    bool IsOpen() const;
    // False when the connection is open but can serve no more: the server closed it (a restart) or it broke
    // in a call. DatabaseSession then opens a new one.
    bool IsUsable();
    const Options& OpenedWith() const { return m_options; }
    DatabaseKind Kind() const { return m_options.kind; }
    const SqlDialect& Dialect() const { return SqlDialect::For(m_options.kind); }

    // Runs every statement of sql in turn (several may be separated by ";"). params are consumed by the
    // statements' parameters in order; a parameter whose name (without its ':', '@' or '$') is a key of named
    // takes that value instead. changes receives the number of rows inserted, updated or deleted. Inside a
    // transaction a statement that fails is undone alone, on either kind, and the transaction goes on.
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

    // The row id of the row the last insert on this connection added (on the server: the key column the
    // insert answered with; see PgBackend).
    qint64 LastInsertRowId() const;
    // The rows inserted, updated or deleted through this connection since it was opened.
    qint64 TotalChanges() const;
    // The SQLCipher connection of the file (for SQLite's own calls such as a progress handler); nullptr on
    // the server.
    sqlite3* Handle() const;

    // The tables of the database in name order (the file's own sqlite_* tables left out), and the columns
    // of one, in their order, with the kind of value each holds. Names come in their declared spelling.
    struct ColumnInfo {
        QString name;
        ResultSet::Type kind = ResultSet::Type::Text;
    };
    bool TableNames(QStringList* names, SqlError* error);
    bool Columns(const QString& table, QList<ColumnInfo>* columns, SqlError* error);

    // While on, only statements that look (and do not change how the connection works) get through: on the
    // file a PRAGMA may only ask (a short list of read-only ones: table_info, integrity_check, user_version
    // without a value, ...), and statements may not attach or detach files, load extensions or write the
    // database elsewhere (sqlcipher_export, VACUUM INTO); on the server no SET, COPY, LOAD, extension or
    // function that reaches the server's files. What a typed statement must not do behind the program's
    // back. Such a statement fails with SQLITE_AUTH ("not authorized").
    void SetConsoleGuard(bool on);
    // The connection settings that are no longer what Open set (journal_mode, synchronous, foreign_keys,
    // query_only, locking_mode, writable_schema, busy_timeout; on the server lock_timeout, search_path,
    // default_transaction_read_only); empty when all are.
    QStringList ChangedSettings();
    // True while a transaction begun by a statement is still open.
    bool InTransaction() const;

    // The version that "PRAGMA cipher_version" answers on a fresh in-memory connection; empty when the
    // linked library is not SQLCipher.
    static QString CipherVersion();
    // The SQLite version the linked library reports.
    static QString LibraryVersion();

private:
    Options m_options;
    std::unique_ptr<SqlBackend> m_backend;
};
