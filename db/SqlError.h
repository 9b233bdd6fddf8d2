#pragma once

#include <QString>

// What went wrong in a database call: SQLite's result code and a message for the clerk (in Chinese, with
// SQLite's own words kept in brackets so a technician can look them up). Never carries a cipher key.
struct SqlError {
    int code = 0;
    QString message;

    bool IsSet() const { return code != 0 || !message.isEmpty(); }
    // Whether the database refused the values of the statement (a constraint, a trigger's RAISE, a text too
    // long, a value of the wrong type, an insert that wrote nothing) and goes on working, rather than failed
    // itself (a full disk, an I/O error, a read-only or damaged file, no memory, no connection).
    bool RefusesValues() const;
    static SqlError FromSqlite(int code, const char* sqliteMessage);
    static SqlError Other(const QString& message) { return {-1, message}; }
    // An insert that ran without an error but stored no row (a trigger's RAISE(IGNORE)).
    static SqlError NothingWritten() { return {kNothingWritten, QStringLiteral("数据库没有写入这一行")}; }

private:
    static constexpr int kNothingWritten = -2;
};
