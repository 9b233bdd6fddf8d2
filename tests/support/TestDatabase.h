#pragma once

#include "support/TestFolder.h"

#include "db/ConnectionOptions.h"
#include "db/SqlBackend.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The kind of database this run of a test works on. CTest runs the suites that hold for both kinds twice:
// once on the file, once (the "_pg" tests) with RECEIPTDESK_TEST_KIND=PostgreSQL on the test server that
// RECEIPTDESK_TEST_PG names as host:port:role (scripts/pg-test-cluster.sh starts one; scripts/test.sh does
// so and sets RECEIPTDESK_TEST_PG_REQUIRED, so that there the server runs fail instead of skipping).
DatabaseKind TestKind();
bool TestOnServer();
// The test server's address with the database given; nothing when no test server is configured.
std::optional<ServerAddress> TestServer(const QString& database);

// A TestFolder with a fresh database, made the way the setup makes it, and the shared connection pointed at
// it: Data/Data.dll on the file, or on the server a database of its own (created with a name no other test
// uses, set up as receiptdesk --init-server does, named by the settings file of the folder so that the
// program started from a test finds it too, and dropped at the end).
class TestDatabase : public TestFolder {
public:
    // Empty: on the server a database without any table yet, as an office's administrator creates one for
    // receiptdesk --init-server (on the file the same as Program).
    enum class Setup { Program, Empty };
    explicit TestDatabase(Setup setup = Setup::Program);
    ~TestDatabase();

    bool IsValid() const { return m_error.isEmpty() && m_skip.isEmpty(); }
    QString Error() const { return m_error; }
    // Why this run cannot have its database and the test is to be skipped (no test server configured);
    // empty otherwise.
    QString SkipReason() const { return m_skip; }
    bool IsServer() const { return m_server.has_value(); }
    // The file (meaningful on the file only).
    QString DatabasePath() const;
    // The server database (on the server only).
    ServerAddress Server() const { return m_server.value_or(ServerAddress()); }

private:
    QString m_error;
    QString m_skip;
    std::optional<ServerAddress> m_server;
};

// In a test's init(): skips the test when its database kind is not available here, fails it when its
// database could not be made.
#define QVERIFY_TEST_DATABASE(db)                                                                            \
    do {                                                                                                     \
        if (!(db).SkipReason().isEmpty())                                                                    \
            QSKIP(qPrintable((db).SkipReason()));                                                            \
        QVERIFY2((db).IsValid(), qPrintable((db).Error()));                                                  \
    } while (false)

// Inserts rows (each its values for columns, in order) into table through ExecSQL, many rows per statement:
// how a test fills a database with thousands of rows the same way on either kind.
bool InsertRows(const QString& table, const QStringList& columns, const QList<SqlParams>& rows);

// The stored interface text of column in row id of tb_Translate (1 the default text, 2 the text in use);
// "(failed)" when it cannot be read.
QString StoredInterfaceText(const QString& column, int id);

// SHA-256 of a file's bytes (empty when it cannot be read): "the file is exactly as it was".
QByteArray FileDigest(const QString& path);
// A file's bytes (empty when it cannot be read), and a file written with bytes (false when it could not be).
QByteArray ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
