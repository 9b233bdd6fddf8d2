/*
 * Answers two questions about output files, whether a path may be written and which scratch files
 * may be deleted, and wraps a few system calls for flushing and for wording errors.
 * OutputTargetProblem checks the suffix and then asks IsProgramDataPath, which climbs from the
 * target's deepest existing folder and compares device and inode numbers. Scratch files rest on an
 * agreement between three functions: ScratchTemplate gives the name, HoldScratch takes the lock,
 * and RemoveScratchLeftovers deletes only what has such a name and no lock.
 */
#include "db/FileSafety.h"

#include "helpers/AppEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False stands for a failed open as well as a failed fsync.
bool Sync(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// ScratchTemplate and the pattern in RemoveScratchLeftovers both build on these two, but the name
// filter there spells the prefix out again, so the three must change together.
const QString kScratchPrefix = QStringLiteral(".receiptdesk-");
const QString kScratchSuffix = QStringLiteral(".part");

// The folder path names once its symbolic links and ".." are resolved, as a device and inode.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// stat follows symbolic links, so a link to a folder yields the id of the folder itself. On
// failure *id is left as it was.
bool IdOf(const QString& path, FolderId* id) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

// The deepest existing folder that holds what path names (for a symbolic link, what it points to, even
// when that does not exist yet: writing the link writes there).
QString ExistingFolderOf(const QString& path) {
    // A relative path counts from the current directory. The limit of 40 links ends the loop below
    // when links point at each other.
    QFileInfo info(QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path)));
    // Followed link by link, as a link that points nowhere yet is written through too.
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info = QFileInfo(QDir::cleanPath(info.symLinkTarget()));
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // With only /a existing, /a/b/c.pdf climbs from /a/b to /a. The root test ends the climb in
    // every case.
    while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
        folder = QFileInfo(folder).absolutePath();
    // canonicalFilePath is empty when the folder cannot be resolved; the uncanonical path is then
    // still usable for the climb.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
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
    // exists() follows links and reports false for one that points nowhere, hence the separate
    // link test: such a name is taken too.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1.bak").arg(n);
    return candidate;
}

// Takes the number as an argument because errno may be overwritten by later calls; callers need to
// save it right after the failure.
QString FileSafety::SystemReason(int errnum) {
    switch (errnum) {
    case ENOSPC:
        return QStringLiteral("磁盘空间已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EFBIG:
        return QStringLiteral("文件超过了允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("所在位置不是文件夹");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    default:
        return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

bool FileSafety::IsProgramDataPath(const QString& path) {
    // A data folder that does not exist has no id and is skipped. When both paths name the same
    // folder its id is listed twice, which does not change the answer.
    QList<FolderId> dataFolders;
    for (const QString& data : {AppEnvironment::DataPath(QStringLiteral("Data")),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/Data")}) {
        FolderId id;
        if (IdOf(data, &id))
            dataFolders.append(id);
    }
    if (dataFolders.isEmpty())
        return false;
    // Up from the target's folder: any folder on the way that is a data folder (by device and inode, so a
    // second mount or a differently spelt path of it counts too).
    for (QString folder = ExistingFolderOf(path);; folder = QFileInfo(folder).absolutePath()) {
        FolderId id;
        if (IdOf(folder, &id) && dataFolders.contains(id))
            return true;
        // Tested after the comparison, so the root folder itself is compared as well before the
        // climb ends.
        if (folder == QLatin1String("/") || folder.isEmpty())
            return false;
    }
}

QString FileSafety::OutputTargetProblem(const QString& path, const QStringList& suffixes) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString suffix = QFileInfo(path).suffix();
    // suffix() is the part after the last dot, so "a.b.PDF" is compared as "PDF" and matches
    // "pdf".
    const bool suffixOk = std::any_of(suffixes.cbegin(), suffixes.cend(), [&suffix](const QString& s) {
        return suffix.compare(s, Qt::CaseInsensitive) == 0;
    });
    if (!suffixOk) {
        QStringList dotted;
        for (const QString& s : suffixes)
            dotted.append(QLatin1Char('.') + s);
        return QStringLiteral("文件名必须以 %1 结尾：%2").arg(dotted.join(QStringLiteral(" 或 ")), shown);
    }
    if (IsProgramDataPath(path))
        return QStringLiteral(
                   "不能写到程序的数据文件夹 Data 里：%1（那里存放数据库、设置和模板，请另选位置）")
            .arg(shown);
    return QString();
}

QString FileSafety::ScratchTemplate(const QString& folder) {
    // QTemporaryFile replaces the six X with random letters; RemoveScratchLeftovers expects
    // exactly six characters there.
    return QDir(folder).filePath(kScratchPrefix + QStringLiteral("XXXXXX") + kScratchSuffix);
}

bool FileSafety::HoldScratch(int fd) {
    // LOCK_NB makes this return false at once, instead of waiting, when another open of the file
    // holds the lock.
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void FileSafety::RemoveScratchLeftovers(const QString& folder) {
    // The backslash before each inserted part makes its leading dot literal.
    // ".receiptdesk-a1B2c3.part" matches, while ".receiptdesk-notes.part" does not, having five
    // characters in the middle.
    static const QRegularExpression ours(QStringLiteral("^(\\%1[A-Za-z0-9]{6}\\%2|\\.xlsx-[A-Za-z0-9]{6})$")
                                             .arg(kScratchPrefix, kScratchSuffix));
    const QDir dir(folder);
    // Names starting with a dot are listed only with QDir::Hidden. These wildcards merely narrow
    // the list; the stricter pattern decides.
    const QStringList names = dir.entryList({QStringLiteral(".receiptdesk-*"), QStringLiteral(".xlsx-*")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        // O_NOFOLLOW refuses a link put in place of the file, and O_NONBLOCK keeps the open from
        // waiting on a named pipe.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The owner, kind and lock are checked on the open descriptor, not by looking the name up
        // again. Closing it also releases the lock taken here.
        struct stat st {};
        // A file another running export holds is still being written.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(native.constData());
        ::close(fd);
    }
}
