/*
 * Holds the flock through one descriptor, m_fd: Take stores it only once the lock is obtained, and
 * closing it in Release gives the lock up.
 */
#include "db/DatabaseLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DatabaseLock::~DatabaseLock() {
    Release();
}

DatabaseLock::Outcome DatabaseLock::Take(const QString& path, Mode mode) {
    Release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Outcome::NoFile : Outcome::Failed;
    if (::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Outcome::Busy : Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Taken;
}

void DatabaseLock::Release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool DatabaseLock::InUseElsewhere(const QString& path) {
    DatabaseLock probe;
    // The probe's destructor drops a lock it obtained; NoFile and Failed count as not in use.
    return probe.Take(path, Mode::Exclusive) == Outcome::Busy;
}
