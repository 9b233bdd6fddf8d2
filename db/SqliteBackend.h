#pragma once

#include "db/SqlBackend.h"

#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

// The database file: one SQLCipher connection.
class SqliteBackend : public SqlBackend {
public:
    SqliteBackend() = default;
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    bool Open(const ConnectionOptions& options, SqlError* error) override;
    void Close() override;
    bool IsOpen() const override { return m_db != nullptr; }
    bool IsUsable() override { return m_db != nullptr; }
    bool Run(const QString& sql, const SqlParams& params, const QVariantMap& named, ResultSet* result,
             qint64* changes, SqlError* error) override;
    bool RunRepeated(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error) override;
    qint64 LastInsertRowId() const override;
    qint64 TotalChanges() const override;
    sqlite3* SqliteHandle() const override { return m_db; }
    bool InTransaction() const override;
    void SetConsoleGuard(bool on) override;
    QStringList ChangedSettings() override;

    // The version that "PRAGMA cipher_version" answers on a fresh in-memory connection; empty when the
    // linked library is not SQLCipher.
    static QString CipherVersion();
    static QString LibraryVersion();

private:
    QString QueryValue(const QString& sql, SqlError* error);

    sqlite3* m_db = nullptr;
    ConnectionOptions m_options;
    bool m_consoleGuard = false;
    bool m_consoleRefused = false;            // set by the console's authorizer when it refuses
    QHash<QString, sqlite3_stmt*> m_repeated; // the statements RunRepeated keeps prepared
};
