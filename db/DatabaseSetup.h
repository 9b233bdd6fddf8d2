#pragma once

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
// ("Data.dll.v<old version>.<time>.bak"). A file of the current version is left untouched.
UpgradeResult UpgradeDatabase(const SqlConnection::Options& options,
                              const QList<Migration>& migrations = Migrations());

} // namespace DatabaseSetup
