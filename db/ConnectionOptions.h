#pragma once

#include "db/SqlDialect.h"

#include <QByteArray>
#include <QString>

// Where a database server is and whom the program logs in as. The password is never part of it: libpq takes
// it from the password file (PGPASSFILE, else ~/.pgpass), so that no setting, message or log holds it.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;

    bool operator==(const ServerAddress&) const = default;
    // "user@host:port/database", for messages.
    QString Text() const;
    // "host:port/database", for the status bar.
    QString Where() const;
};

// What a connection opens: the database file (SQLite, through SQLCipher) or a database on a server
// (PostgreSQL, through libpq).
struct ConnectionOptions {
    // The file (the members come first, so that {path, useKey, key, create} still describes one).
    QString path;
    // With useKey the file is encrypted with key (4 KB cipher pages); without, it is a plain SQLite file and
    // key is not used.
    bool useKey = true;
    QByteArray key;
    // Create the file when it does not exist (setup only; a normal open of a missing file is an error).
    bool create = false;
    // How long a statement waits for another program's lock before it reports that the database is in use
    // (on the server: its lock_timeout).
    int busyTimeoutMs = 5000;

    DatabaseKind kind = DatabaseKind::SQLite;
    // The server.
    ServerAddress server = {};
    int connectTimeoutSeconds = 10;
    // A password typed for one connection (the connection window's test of settings not saved yet), handed
    // to libpq as a parameter of its own, never in a connection string; empty: libpq takes it from the
    // password file. Never kept, shown or logged.
    QByteArray password = {};

    // The same database opened the same way: a connection opened with other may serve for this.
    bool SameTarget(const ConnectionOptions& other) const {
        if (kind != other.kind)
            return false;
        if (kind == DatabaseKind::PostgreSQL)
            return server == other.server && busyTimeoutMs == other.busyTimeoutMs;
        return path == other.path && useKey == other.useKey && (!useKey || key == other.key);
    }
    // The file's path or the server's address, for messages.
    QString TargetText() const { return kind == DatabaseKind::PostgreSQL ? server.Text() : path; }
};
