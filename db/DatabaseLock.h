#pragma once

#include <QString>

// An advisory lock (flock) on the database file that says "a program has this file open". Every process
// that opens the shared connection (DatabaseSession) holds it shared for as long as the connection is open;
// a restore takes it exclusively, so that it never replaces a file another program is working on, and no
// program opens the file while it is being replaced. The lock goes with the process, also when it is killed.
//
// The lock keeps a descriptor of its own on the file. Closing any descriptor of a file drops the record
// locks (fcntl) this process holds on it, which is how SQLite locks: a lock is released only once no
// connection of this process is inside a transaction on the file (DatabaseSession releases it right after
// closing its connection).
class DatabaseLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Outcome {
        Taken,  // the lock is held
        Busy,   // another process holds it in a way that excludes this one
        NoFile, // there is no file to lock
        Failed, // the file system offers no such lock: nothing is held, and nothing can be told
    };

    DatabaseLock() = default;
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock on path without waiting (a lock held before is released first).
    Outcome Take(const QString& path, Mode mode);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The lock's descriptor of the file (read-only), -1 when none is held: the file's bytes can be read
    // through it without opening (and then closing) another descriptor.
    int Descriptor() const { return m_fd; }

    // True when another process holds the file open through its shared connection (or is restoring it).
    // Only for a process that has no connection of its own in a transaction on the file.
    static bool InUseElsewhere(const QString& path);

private:
    int m_fd = -1;
};
