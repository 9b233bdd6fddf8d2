/*
 * Counts the rows of a database table by table and compares them with an expected set. CheckFile
 * takes the steps in order on its own connection and stops at the first that fails: open, Read,
 * IntegrityCheck, comparison. Only IntegrityCheck can be stopped through keepGoing; the counting
 * in Read is not.
 */
#include "db/DatabaseContents.h"

#include "db/SqlText.h"

#include <sqlcipher/sqlite3.h>

namespace {

// The virtual machine instructions between two questions to keepGoing.
constexpr int kInstructionsPerCall = 20000;

int AskKeepGoing(void* keepGoing) {
    // SQLite interrupts the running statement on a nonzero return, so the answer is turned round:
    // true gives 0, false gives 1.
    return (*static_cast<const DatabaseContents::KeepGoing*>(keepGoing))() ? 0 : 1;
}

} // namespace

bool DatabaseContents::Read(SqlConnection& db, Contents* contents, SqlError* error) {
    ResultSet tables;
    if (!db.Query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name"),
            {}, &tables, error))
        return false;
    for (tables.First(); !tables.Eof(); tables.Next()) {
        const QString name = tables.AsString(0);
        const QString n =
            db.QueryValue(QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(name), error);
        // Text that is no number converts to 0 below, so a failed count must end here or it could
        // pass for an empty table. An error already set on entry ends it too.
        if (error->IsSet())
            return false;
        contents->rows.insert(name, n.toLongLong());
    }
    contents->userVersion = db.QueryValue(QStringLiteral("PRAGMA user_version"), error);
    return !error->IsSet();
}

QString DatabaseContents::IntegrityCheck(SqlConnection& db, SqlError* error, const KeepGoing& keepGoing) {
    if (keepGoing && db.Handle())
        sqlite3_progress_handler(db.Handle(), kInstructionsPerCall, AskKeepGoing,
                                 const_cast<KeepGoing*>(&keepGoing));
    ResultSet rows;
    const bool ok = db.Query(QStringLiteral("PRAGMA integrity_check"), {}, &rows, error);
    // The handler points at the caller's keepGoing, so it comes off before any return, failure
    // included; a later statement on db could otherwise call through a dangling pointer.
    if (keepGoing && db.Handle())
        sqlite3_progress_handler(db.Handle(), 0, nullptr, nullptr);
    if (!ok)
        return QString();
    QStringList found;
    for (rows.First(); !rows.Eof(); rows.Next())
        found << rows.AsString(0);
    return found.join(QLatin1Char('\n'));
}

DatabaseContents::FileCheck DatabaseContents::CheckFile(const SqlConnection::Options& options,
                                                        const Contents* expected,
                                                        const KeepGoing& keepGoing) {
    FileCheck result;
    SqlConnection db;
    SqlError error;
    if (!db.Open(options, &error) || !Read(db, &result.contents, &error)) {
        result.detail = error.message;
        return result;
    }
    const QString check = IntegrityCheck(db, &error, keepGoing);
    if (error.IsSet()) {
        result.detail = error.message;
        return result;
    }
    if (check != QLatin1String("ok")) {
        result.outcome = FileCheck::Outcome::NotIntact;
        result.detail = check;
        return result;
    }
    // With 4 rows expected in a table and 3 found, this gives Differs, as does another
    // user_version.
    result.outcome =
        expected && result.contents != *expected ? FileCheck::Outcome::Differs : FileCheck::Outcome::Sound;
    return result;
}
