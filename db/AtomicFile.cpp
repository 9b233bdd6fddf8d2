/*
 * Writes a file through a QSaveFile and lets it replace the target only when every step succeeded.
 * open() readies the target, write() hands bytes to writeData(), and Commit() flushes, syncs and
 * swaps the file in. The first failure is latched by Fail(); from then on writes are refused and
 * Commit() only cancels. Where the folder takes no new files, open() can keep the old content in
 * memory and write in place, and RestoreDirectWrite() puts it back on failure.
 */
#include "db/AtomicFile.h"

#include "db/FileSafety.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

AtomicFile::AtomicFile(const QString& path) : m_path(path), m_file(path) {}

AtomicFile::~AtomicFile() {
    if (isOpen())
        Cancel();
}

void AtomicFile::SetDirectWriteFallback(bool enabled) {
    m_directWriteFallback = enabled;
}

bool AtomicFile::open(OpenMode mode) {
    if (isOpen() || (mode & ~QIODevice::Unbuffered) != QIODevice::WriteOnly) {
        m_error = QStringLiteral("文件只能以写入方式打开");
        return false;
    }
    m_error.clear();
    m_failed = false;
    m_direct = false;
    // Fail() takes 0 as "no system reason" and falls back to Qt's text, so a stale errno must not
    // reach it.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly)) {
        const int openErrno = errno;
        // A file we may write in a folder that refuses new files: written in place, with its old content
        // kept to put back.
        const QFileInfo target(m_path);
        const QFileInfo folder(target.absolutePath());
        // A writable folder means the failure has another cause, so it is reported instead of
        // worked around.
        if (!m_directWriteFallback || !target.isFile() || !target.isWritable() || folder.isWritable()) {
            Fail(openErrno);
            return false;
        }
        QFile old(m_path);
        if (!old.open(QIODevice::ReadOnly)) {
            Fail(errno);
            return false;
        }
        // Must be read before the second open, which truncates the target.
        m_oldContent = old.readAll();
        old.close();
        m_file.setDirectWriteFallback(true);
        errno = 0;
        if (!m_file.open(QIODevice::WriteOnly)) {
            Fail(errno);
            return false;
        }
        m_direct = true;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64) {
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size) {
    // Accepting bytes after a lost write would leave a gap in the content.
    if (m_failed)
        return -1;
    errno = 0;
    // QFileDevice may report a short write as written bytes: anything less than all is a failure here.
    if (m_file.write(data, size) != size || m_file.error() != QFileDevice::NoError) {
        Fail(errno);
        return -1;
    }
    return size;
}

void AtomicFile::Fail(int errnum) {
    // The first reason stays; later errors may be mere consequences of it.
    if (m_failed)
        return;
    m_failed = true;
    const QString reason = errnum != 0 ? FileSafety::SystemReason(errnum) : m_file.errorString();
    m_error = reason.isEmpty() ? QStringLiteral("写入失败") : reason;
}

bool AtomicFile::Commit() {
    if (!isOpen()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("文件没有打开");
        return false;
    }
    errno = 0;
    if (!m_failed && (!m_file.flush() || m_file.error() != QFileDevice::NoError))
        Fail(errno);
    // EINVAL means this kind of file does not support syncing, so it does not count as a lost
    // write.
    if (!m_failed && m_file.handle() >= 0 && ::fsync(m_file.handle()) != 0 && errno != EINVAL)
        Fail(errno);
    if (m_failed) {
        Cancel();
        return false;
    }
    errno = 0;
    if (!m_file.commit()) {
        Fail(errno);
        // commit() has already closed m_file, so only this device is left to close.
        QIODevice::close();
        RestoreDirectWrite();
        return false;
    }
    QIODevice::close();
    FileSafety::SyncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

void AtomicFile::Cancel() {
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // refused after cancelWriting(): closes and removes the temporary file
    }
    if (isOpen())
        QIODevice::close();
    // Comes last because in direct mode the commit() above can still push buffered bytes into the
    // target.
    RestoreDirectWrite();
}

void AtomicFile::RestoreDirectWrite() {
    if (!m_direct)
        return;
    m_direct = false;
    // Best effort: the old content fitted before.
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(m_oldContent);
        file.flush();
        ::fsync(file.handle());
    }
    m_oldContent.clear();
}

bool AtomicFile::WriteWhole(const QString& path, const QByteArray& bytes, QString* error,
                            bool directWriteFallback) {
    AtomicFile file(path);
    file.SetDirectWriteFallback(directWriteFallback);
    // Empty bytes pass too (0 == 0) and leave an empty file.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.Commit();
    if (!ok && error)
        *error = QStringLiteral("无法写入文件“%1”：%2").arg(QFileInfo(path).fileName(), file.Error());
    return ok;
}
