#pragma once

#include "db/SqlConnection.h"

#include <QMap>
#include <QString>

#include <functional>

// What a database file holds, as far as a copy of it must match it (the rows of every table and the schema
// version), and the check that a copy opens, is sound and holds the same: for the checked copies of the key
// change (DatabaseCipher) and of the backups (DatabaseBackup).
namespace DatabaseContents {

struct Contents {
    QMap<QString, qint64> rows; // by table name
    QString userVersion;
    bool operator==(const Contents&) const = default;
};

// The contents of the file db has open; false with the reason in error.
bool Read(SqlConnection& db, Contents* contents, SqlError* error);

// Called now and then during a long statement; answers false to stop it.
using KeepGoing = std::function<bool()>;

// PRAGMA integrity_check on db: "ok", or what it found (one problem per line). keepGoing is asked now and
// then while the check runs; stopped, or failed, the answer is empty with the reason in error.
QString IntegrityCheck(SqlConnection& db, SqlError* error, const KeepGoing& keepGoing = {});

struct FileCheck {
    enum class Outcome {
        Sound,      // opens, passes the integrity check (and holds what was expected)
        Unreadable, // does not open with these settings, or could not be read (or the check was stopped)
        NotIntact,  // fails the integrity check
        Differs,    // sound, but holds other rows than expected
    };
    Outcome outcome = Outcome::Unreadable;
    QString detail; // Unreadable: why; NotIntact: what the check found
    Contents contents;
    bool Sound() const { return outcome == Outcome::Sound; }
};
// Opens the file as options say on a connection of its own and checks it, against expected when given.
FileCheck CheckFile(const SqlConnection::Options& options, const Contents* expected = nullptr,
                    const KeepGoing& keepGoing = {});

} // namespace DatabaseContents
