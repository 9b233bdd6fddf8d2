#include "db/DatabaseCipher.h"

#include "db/DatabaseContents.h"
#include "db/DatabaseSession.h"
#include "db/FileSafety.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using DatabaseContents::Contents;

// Opens the file as options describe and checks it against what the original held: empty text when it opens,
// passes the integrity check and holds the same rows and version; otherwise what is wrong.
QString CheckFile(const SqlConnection::Options& options, const Contents& expected) {
    using Outcome = DatabaseContents::FileCheck::Outcome;
    const DatabaseContents::FileCheck check = DatabaseContents::CheckFile(options, &expected);
    switch (check.outcome) {
    case Outcome::Sound:
        return QString();
    case Outcome::Unreadable:
        return QStringLiteral("新文件无法读取：") + check.detail;
    case Outcome::NotIntact:
        return QStringLiteral("新文件未通过完整性检查（%1）").arg(check.detail);
    case Outcome::Differs:
        break;
    }
    return QStringLiteral("新文件与原文件不符");
}

QString SystemError(const QString& what) {
    return what + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("）");
}

QString CopyPath(const QString& path) {
    return path + QStringLiteral(".rekey");
}

QString KeptPath(const QString& path) {
    return path + QStringLiteral(".rekey-old");
}

void RemoveCopy(const QString& copyPath) {
    QFile::remove(copyPath);
    QFile::remove(copyPath + QStringLiteral("-journal"));
}

bool Rename(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool Opens(const SqlConnection::Options& options) {
    SqlConnection db;
    SqlError error;
    return db.Open(options, &error);
}

} // namespace

bool DatabaseCipher::IsPlainSqliteFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString DatabaseCipher::Rekey(const SqlConnection::Options& source, bool encrypt, const QByteArray& targetKey,
                              const std::function<QString()>& commit) {
    const QString failure = encrypt ? QStringLiteral("加密数据库失败：") : QStringLiteral("解密数据库失败：");
    DatabaseSession::CloseConnection();

    const QString path = QFileInfo(source.path).absoluteFilePath();
    const QString copyPath = CopyPath(path);
    const QString keptPath = KeptPath(path);
    SqlConnection::Options target;
    target.path = copyPath;
    target.useKey = encrypt;
    target.key = encrypt ? targetKey : QByteArray();
    target.busyTimeoutMs = source.busyTimeoutMs;
    if (encrypt && targetKey.isEmpty())
        return failure + QStringLiteral("密钥为空");

    Contents before;
    {
        SqlConnection db;
        SqlError error;
        if (!db.Open(source, &error))
            return failure + error.message;
        if (!DatabaseContents::Read(db, &before, &error))
            return failure + error.message;

        // A copy or a kept original left by an interrupted earlier attempt is of no use here.
        for (const QString& leftover : {copyPath, keptPath}) {
            if (QFileInfo::exists(leftover) && !QFileInfo(leftover).isFile())
                return failure + QStringLiteral("无法创建临时文件：%1").arg(leftover);
        }
        RemoveCopy(copyPath);
        if (QFileInfo::exists(keptPath) && !SameFile(keptPath, path))
            return failure +
                   QStringLiteral("上次未完成的操作留下了原文件的副本（%1），请先重新启动程序").arg(keptPath);
        QFile::remove(keptPath);
        // ATTACH opens with the flags of the main connection, which never create a file: give it an empty
        // one.
        QFile empty(copyPath);
        if (!empty.open(QIODevice::WriteOnly))
            return failure + QStringLiteral("无法创建临时文件：%1（%2）").arg(copyPath, empty.errorString());
        empty.close();

        qint64 changes = 0;
        const QString keyText = QString::fromUtf8(target.key);
        bool ok = db.Execute(QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"), {copyPath, keyText},
                             &changes, &error);
        if (ok && encrypt)
            ok = db.Execute(QStringLiteral("PRAGMA rekeyed.cipher_page_size = 4096"), {}, &changes, &error);
        // sqlcipher_export copies schema and rows but not the schema version.
        ok = ok && db.Execute(QStringLiteral("SELECT sqlcipher_export('rekeyed')"), {}, &changes, &error) &&
             db.Execute(
                 QStringLiteral("PRAGMA rekeyed.user_version = %1").arg(before.userVersion.toLongLong()), {},
                 &changes, &error);
        SqlError detachError;
        db.Execute(QStringLiteral("DETACH DATABASE rekeyed"), {}, &changes, &detachError);
        db.Close();
        if (!ok) {
            RemoveCopy(copyPath);
            return failure + error.message;
        }
    }

    const QString copyProblem = CheckFile(target, before);
    if (!copyProblem.isEmpty()) {
        RemoveCopy(copyPath);
        return failure + copyProblem + QStringLiteral("，原文件未改动");
    }
    if (IsPlainSqliteFile(copyPath) == encrypt) {
        RemoveCopy(copyPath);
        return failure + (encrypt ? QStringLiteral("新文件没有加密") : QStringLiteral("新文件仍是加密的"));
    }
    if (!FileSafety::SyncFile(copyPath)) {
        const QString reason = SystemError(QStringLiteral("无法写入新文件"));
        RemoveCopy(copyPath);
        return failure + reason;
    }

    // The original stays reachable under a second name until the file in its place has passed the check.
    // A second name costs no space; where the file system has none to give, the checked copy goes in without
    // one (the rename below is a single step either way).
    const bool kept =
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(keptPath).constData()) == 0;
    if (!Rename(copyPath, path)) {
        const QString reason = SystemError(QStringLiteral("无法替换原文件"));
        RemoveCopy(copyPath);
        if (kept)
            QFile::remove(keptPath);
        return failure + reason;
    }
    FileSafety::SyncFolder(QFileInfo(path).absolutePath());

    SqlConnection::Options placed = target;
    placed.path = path;
    QString placedProblem = CheckFile(placed, before);
    if (placedProblem.isEmpty() && commit)
        placedProblem = commit();
    if (!placedProblem.isEmpty()) {
        if (kept && Rename(keptPath, path)) {
            FileSafety::SyncFolder(QFileInfo(path).absolutePath());
            return failure + placedProblem + QStringLiteral("，已恢复原文件");
        }
        return failure + placedProblem;
    }
    if (kept)
        QFile::remove(keptPath);
    FileSafety::SyncFolder(QFileInfo(path).absolutePath());
    return QString();
}

QString DatabaseCipher::RecoverInterruptedRekey(const SqlConnection::Options& current) {
    const QString path = QFileInfo(current.path).absoluteFilePath();
    // The copy never took the original's place: it is only ever an unfinished or unused piece.
    RemoveCopy(CopyPath(path));

    const QString keptPath = KeptPath(path);
    const QFileInfo kept(keptPath);
    if (!kept.exists() || !kept.isFile())
        return QString();
    // Stopped before the copy took its place (both names are the one file), or after: then whichever file
    // matches the key settings is the database, and the other is the leftover.
    if (SameFile(keptPath, path) || (QFileInfo(path).isFile() && Opens(current))) {
        QFile::remove(keptPath);
        return QString();
    }
    SqlConnection::Options original = current;
    original.path = keptPath;
    if (!Opens(original) || !Rename(keptPath, path))
        return QString();
    FileSafety::SyncFolder(QFileInfo(path).absolutePath());
    return QStringLiteral("上次加密或解密数据库时程序被中断，已恢复原来的数据库文件。");
}
