#pragma once

#include <QString>

// What went wrong in a database call: SQLite's result code and a message for the clerk (in Chinese, with
// SQLite's own words kept in brackets so a technician can look them up). Never carries a cipher key.
struct SqlError {
    int code = 0;
    QString message;

    bool IsSet() const { return code != 0 || !message.isEmpty(); }
    static SqlError FromSqlite(int code, const char* sqliteMessage);
    static SqlError Other(const QString& message) { return {-1, message}; }
};
