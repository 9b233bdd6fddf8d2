#pragma once

#include <QString>

// What went wrong in a database call: a result code and a message for the clerk (in Chinese, with the
// database's own words kept in brackets so a technician can look them up). Never carries a cipher key or a
// password.
//
// The code is SQLite's result code. A server's failure is given the SQLite code that means the same to the
// program (its SQLSTATE stays in the message), so that a caller tells the cases apart one way for both kinds:
//   SQLSTATE 23505 (unique_violation)            → kUniqueViolated (SQLITE_CONSTRAINT_UNIQUE, 2067)
//   SQLSTATE 23502, 23503, 23514 and other 23xxx → SQLITE_CONSTRAINT_NOTNULL, _FOREIGNKEY, _CHECK, or
//                                                  SQLITE_CONSTRAINT (19): the database refused the row
//   40001, 40P01, 55P03, 57014 (lock, deadlock, timeout) → SQLITE_BUSY (5): try again later
//   08xxx, 57P01-57P03 and a connection found broken → kConnectionLost (an SQLITE_IOERR code SQLite
//                                                  itself never gives)
//   no connection to be had at all                → SQLITE_CANTOPEN (14)
//   42501 (insufficient_privilege), 28xxx          → SQLITE_PERM (3)
//   25006 (read_only_sql_transaction)              → SQLITE_READONLY (8)
//   53100 (disk_full), other 53xxx                 → SQLITE_FULL (13)
//   22xxx (a value too long, of the wrong type)     → SQLITE_MISMATCH (20): the values were refused
//   P0001 (an exception a trigger raised)          → SQLITE_CONSTRAINT_TRIGGER (1811), as SQLite's RAISE
//   XX001, XX002 (data_corrupted)                  → SQLITE_CORRUPT (11)
//   anything else                                 → SQLITE_ERROR (1)
// (code & 0xff) is always the primary code, as with SQLite's extended codes.
struct SqlError {
    static constexpr int kError = 1;
    static constexpr int kConstraint = 19;
    static constexpr int kUniqueViolated = 2067;
    static constexpr int kConnectionLost = 10 | (100 << 8);

    int code = 0;
    QString message;

    bool IsSet() const { return code != 0 || !message.isEmpty(); }
    // Whether the database refused the values of the statement (a constraint, a trigger's RAISE, a text too
    // long, a value of the wrong type, an insert that wrote nothing) and goes on working, rather than failed
    // itself (a full disk, an I/O error, a read-only or damaged file, no memory, no connection).
    bool RefusesValues() const;
    // The row was refused because its value of column is already stored (a unique index of that column).
    bool IsDuplicateOf(const QString& column) const;
    // The connection to the server broke; the next call opens a new one.
    bool IsConnectionLost() const { return code == kConnectionLost; }
    static SqlError FromSqlite(int code, const char* sqliteMessage);
    // A server's failure: its SQLSTATE and its words (primary message and, when there is one, the detail).
    static SqlError FromServer(const QString& sqlState, const QString& serverWords);
    static SqlError Other(const QString& message) { return {-1, message}; }
    // An insert that ran without an error but stored no row (a trigger's RAISE(IGNORE)).
    static SqlError NothingWritten() { return {kNothingWritten, QStringLiteral("数据库没有写入这一行")}; }

private:
    static constexpr int kNothingWritten = -2;
};
