#include "db/FileSafety.h"

#include "helpers/AppEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool Sync(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool FileSafety::SyncFile(const QString& path) {
    return Sync(path, O_RDONLY);
}

bool FileSafety::SyncFolder(const QString& path) {
    return Sync(path, O_RDONLY | O_DIRECTORY);
}

QString FileSafety::FreeBackupPath(const QString& path, const QString& tag) {
    const QString stem =
        path + QLatin1Char('.') + tag + AppEnvironment::Now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString candidate = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1.bak").arg(n);
    return candidate;
}
