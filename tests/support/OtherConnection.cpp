/*
 * Runs two steps on a connection opened in a worker thread; a promise hands the first result to
 * the test, and joining the thread makes the second one readable.
 */
#include "support/OtherConnection.h"

OtherConnection::OtherConnection(const SqlConnection::Options& options, Step begin, Step afterwards)
    : m_begunResult(m_begun.get_future().share()) {
    m_thread = std::thread([this, options, begin = std::move(begin), afterwards = std::move(afterwards)] {
        SqlConnection db;
        SqlError error;
        if (!db.Open(options, &error)) {
            m_begun.set_value(error.message);
            return;
        }
        const QString failed = begin(db);
        m_begun.set_value(failed);
        // After a failed begin, afterwards is skipped: Join then answers empty text, and only
        // WaitBegun tells the reason.
        if (failed.isEmpty())
            m_afterwards = afterwards(db);
    });
}

OtherConnection::~OtherConnection() {
    Join();
}

QString OtherConnection::WaitBegun() {
    m_begunResult.wait();
    return m_begunResult.get();
}

QString OtherConnection::Join() {
    // Join can be called again, as the destructor does.
    if (m_thread.joinable())
        m_thread.join();
    return m_afterwards;
}

QString OtherConnection::Execute(SqlConnection& db, const QString& sql, const SqlParams& params) {
    SqlError error;
    qint64 changes = 0;
    return db.Execute(sql, params, &changes, &error) ? QString() : error.message;
}
