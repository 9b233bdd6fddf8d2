#pragma once

#include "db/ConnectionOptions.h"
#include "db/ResultSet.h"
#include "db/SqlError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

struct sqlite3;

// Values bound to the "?" and ":name" parameters of a statement, in the order the parameters appear.
// An invalid QVariant binds NULL, a QByteArray a blob, integers and booleans an integer, doubles a real,
// anything else its text.
using SqlParams = QList<QVariant>;

// One kind of database behind SqlConnection: the file (SqliteBackend) or a server (PgBackend). The
// meaning of each call is SqlConnection's; see there.
class SqlBackend {
public:
    virtual ~SqlBackend() = default;

    virtual bool Open(const ConnectionOptions& options, SqlError* error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // False when the connection is open but can serve no more (the server closed it or went away).
    virtual bool IsUsable() = 0;

    virtual bool Run(const QString& sql, const SqlParams& params, const QVariantMap& named, ResultSet* result,
                     qint64* changes, SqlError* error) = 0;
    virtual bool RunRepeated(const QString& sql, const SqlParams& params, qint64* changes,
                             SqlError* error) = 0;
    virtual qint64 LastInsertRowId() const = 0;
    virtual qint64 TotalChanges() const = 0;
    virtual sqlite3* SqliteHandle() const { return nullptr; }
    virtual bool InTransaction() const = 0;
    virtual void SetConsoleGuard(bool on) = 0;
    virtual QStringList ChangedSettings() = 0;
};
