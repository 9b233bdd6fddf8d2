#pragma once

#include "db/ServerStatement.h"
#include "db/SqlBackend.h"

#include <QHash>

struct pg_conn;
struct pg_result;

// A database on a PostgreSQL server, through libpq. The program's SQL reaches it through
// ServerStatements (parameters as $1…$n, quoted names folded), each statement sent on its own with its
// values bound (text, blobs as binary bytea), never spliced into the text; a table created in SQLite's words
// (CREATE TABLE, ALTER TABLE … ADD COLUMN) is translated as the schema is (SchemaTranslator). Results come
// back typed from each column's type: whole numbers and booleans as integers, double precision and real as
// reals, numeric as an integer when it is one (sums of whole numbers) and as a real otherwise, bytea as a
// blob, all else as text; result columns get the spelling the schema declares or the statement writes.
//
// Where the server behaves otherwise than the file, the difference is made up here:
//   - an INSERT into a table with a row-id column answers that column (RETURNING), which is what
//     LastInsertRowId gives, as SQLite's last_insert_rowid does;
//   - inside a transaction each statement runs under a savepoint, so that a statement that fails is undone
//     alone and the transaction goes on (the server would otherwise refuse every later statement);
//   - a SAVEPOINT outside a transaction begins one, and releasing that savepoint commits it;
//   - a lock held by another workstation is waited for busyTimeoutMs (lock_timeout), then reported as busy;
//   - a connection the server closed (a restart) is found before the next statement and reported unusable,
//     so that the session opens a new one; one that breaks in a call gives "与数据库服务器的连接已断开…";
//   - one that breaks inside a transaction stays in use until the transaction is ended (ROLLBACK, or a
//     COMMIT, which then fails): every statement of that transaction fails alike rather than running on a
//     new connection without the transaction (the server has undone it); a COMMIT during which it breaks
//     says that whether it was committed cannot be known.
// No password is kept here: libpq reads it from the password file (PGPASSFILE, else ~/.pgpass), unless the
// options carry one typed for this one connection.
class PgBackend : public SqlBackend {
public:
    PgBackend() = default;
    ~PgBackend() override;
    PgBackend(const PgBackend&) = delete;
    PgBackend& operator=(const PgBackend&) = delete;

    bool Open(const ConnectionOptions& options, SqlError* error) override;
    void Close() override;
    bool IsOpen() const override { return m_conn != nullptr; }
    bool IsUsable() override;
    bool Run(const QString& sql, const SqlParams& params, const QVariantMap& named, ResultSet* result,
             qint64* changes, SqlError* error) override;
    bool RunRepeated(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error) override;
    qint64 LastInsertRowId() const override { return m_lastInsertId; }
    qint64 TotalChanges() const override { return m_totalChanges; }
    bool InTransaction() const override;
    void SetConsoleGuard(bool on) override { m_consoleGuard = on && m_conn; }
    QStringList ChangedSettings() override;

private:
    struct Prepared {
        QByteArray name;
        ServerStatement statement;
    };
    // The statements of sql as the server takes them (kept: the program sends the same texts again and
    // again).
    const QList<ServerStatement>& Translated(const QString& sql);
    // Sends one statement with its values (already in the order of its parameters); the rows go into result
    // when it returns any and result is given.
    bool RunStatement(const ServerStatement& statement, const QByteArray* prepared, const SqlParams& values,
                      ResultSet* result, qint64* changes, SqlError* error);
    // The same without what a broken connection leaves to do: under its savepoint inside a transaction.
    bool RunGuarded(const ServerStatement& statement, const QByteArray* prepared, const SqlParams& values,
                    ResultSet* result, qint64* changes, SqlError* error);
    bool Exec(const ServerStatement& statement, const QByteArray* prepared, const SqlParams& values,
              ResultSet* result, qint64* changes, SqlError* error);
    // A statement without values whose failure is the only answer wanted.
    bool Simple(const char* sql, SqlError* error);
    SqlError ErrorOf(const pg_result* result) const;
    SqlError Lost() const;
    // Lost inside a transaction: the server has undone it.
    SqlError LostTransaction() const;
    // A statement after the connection broke inside a transaction: what ends the transaction ends it (a
    // ROLLBACK succeeds, the server has undone everything; a COMMIT fails), everything else fails.
    bool RunAfterBreak(const QString& sql, SqlError* error);
    bool EndsTransaction(const ServerStatement& statement) const;
    bool Refused(const ServerStatement& statement, SqlError* error) const;
    QStringList CurrentSettings();

    pg_conn* m_conn = nullptr;
    ConnectionOptions m_options;
    qint64 m_lastInsertId = 0;
    qint64 m_totalChanges = 0; // since Open
    bool m_consoleGuard = false;
    QHash<QString, QList<ServerStatement>> m_translated;
    QHash<QString, Prepared> m_repeated;
    QStringList m_settings;             // as Open left them
    bool m_ended = false;               // the server said it ends the session
    QByteArray m_savepointTransaction;  // the savepoint that began the open transaction, upper case
    bool m_statementSavepoint = false;  // the last statement's savepoint is still set
    bool m_brokenInTransaction = false; // broke inside a transaction its owner has not ended yet
};
