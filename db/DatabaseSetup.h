#pragma once

#include "db/SchemaTranslator.h"
#include "db/SqlConnection.h"

#include <QList>
#include <QString>

// Making a new database file and bringing an older one up to date.
namespace DatabaseSetup {

// A change to the schema of an existing file: the statements that take a file from version - 1 to version.
struct Migration {
    int version = 0;
    QString sql;
};

// The migrations shipped with the program (db/migrations/NNNN_*.sql), in order.
QList<Migration> Migrations();
// The schema version of a file made or upgraded by this program.
int SchemaVersion();

// Creates a new database file at options.path with every table and initial row, encrypted when
// options.useKey. Refuses to touch a file that exists. The file appears complete or not at all.
// Empty text on success, otherwise the reason.
QString CreateDatabase(const SqlConnection::Options& options);

struct InitResult {
    bool ok = false;
    QString message;
};
// Lays out Data/ (Template/, Grid/) in the program folder and creates Data/Data.dll with the key settings
// of that folder's settings file. Refuses, changing nothing, when a database file is already there or
// another process is making one in the same folder.
InitResult InitDataFolder();

// The statements that set up an empty server database from the same schema and migrations as the file
// (SchemaTranslator): the version table, every table and index, and with initialRows the schema's initial
// rows; the schema version last. Empty, with the reason in error, when the schema holds a statement the
// server could not take.
QStringList ServerSchemaStatements(bool initialRows, QString* error);
// Sets every row-id column's identity of the server database past the largest id stored, so that the next
// insert gets a new one after rows were put in with their ids (the initial rows, a copied file); the same
// for one table.
bool AlignServerIdentities(SqlConnection& db, SqlError* error);
bool AlignServerIdentity(SqlConnection& db, const SchemaTranslator::Table& table, SqlError* error);
// The program's tables (the version table included) that the database of db holds already, as declared;
// empty when it holds none.
bool ProgramTablesPresent(SqlConnection& db, QStringList* present, SqlError* error);

// Begins the transaction in which an empty server database is set up, on db (opened on it): the lock that
// makes a second setup of the same database wait for this one, and the check that none of the program's
// tables is there yet. Ok, or the reason (the transaction rolled back): a table found ("…已有本程序的数据表
// （…），未做任何改动") or a failure.
InitResult BeginServerSetup(SqlConnection& db);

// Sets up the empty server database options names (receiptdesk --init-server): every table, index and
// initial row and the super administrator, in one transaction. Refuses, changing nothing, when any of the
// program's tables is there already (also when another workstation is setting it up at the same moment).
InitResult InitServer(const SqlConnection::Options& options);

struct UpgradeResult {
    enum class Outcome {
        UpToDate, // the file has every migration; it was not touched
        Upgraded, // the missing migrations were applied
        NotRead,  // the file could not be opened or read (missing, wrong key, damaged, locked) or is not a
                  // database of this program: no upgrade was attempted and nothing changed
        Failed,   // an upgrade was attempted and failed; the file is as it was
    };
    Outcome outcome = Outcome::UpToDate;
    // NotRead: why the file could not be read (never the key); Failed: "升级数据库失败：" and the reason.
    QString message;
    bool Ok() const { return outcome == Outcome::UpToDate || outcome == Outcome::Upgraded; }
};
// Applies to the file the migrations it lacks, in one transaction, after keeping a copy of the file
// ("Data.dll.v<old version>.<time>.bak"). A file of the current version is left untouched. A server
// database gets its missing migrations in one transaction as well, under a lock that makes a second
// workstation starting at the same time wait and then find the work done; no copy is kept there (the
// server's own backups are the copy): a migration that fails leaves the server database as it was, since
// the server undoes a failed transaction's changes to tables too.
UpgradeResult UpgradeDatabase(const SqlConnection::Options& options,
                              const QList<Migration>& migrations = Migrations());

} // namespace DatabaseSetup
