#pragma once

#include "db/SqlConnection.h"

#include <QString>

#include <functional>
#include <future>
#include <thread>

// Another workstation inside a test, while the test's clerk works: a connection of its own, in a thread of
// its own. begin runs on it first (a transaction that holds a lock, say) and the test goes on once it is done
// (WaitBegun); then afterwards runs on it (waiting for the clerk's save, committing, ending the server's
// sessions). A step answers what failed, empty text when nothing did.
class OtherConnection {
public:
    using Step = std::function<QString(SqlConnection& db)>;
    OtherConnection(const SqlConnection::Options& options, Step begin, Step afterwards);
    ~OtherConnection();
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    // Waits until begin is done: why the connection or begin failed, empty when neither did (afterwards then
    // runs).
    QString WaitBegun();
    // Waits until afterwards is done: what it answered.
    QString Join();

    // Runs a statement on db: empty text, or the database's reason.
    static QString Execute(SqlConnection& db, const QString& sql, const SqlParams& params = {});

private:
    std::promise<QString> m_begun;
    std::shared_future<QString> m_begunResult;
    QString m_afterwards;
    std::thread m_thread;
};
