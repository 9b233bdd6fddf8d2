#include "db/DatabaseRestore.h"

#include "db/DatabaseLock.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>

#include <unistd.h>

namespace DatabaseRestore {

namespace {

using DatabaseBackup::Progress;
using DatabaseBackup::Result;

const QString kUnchanged = QStringLiteral("当前的数据库没有改动。");

Result Refusal(const QString& reason) {
    Result result;
    result.error = QStringLiteral("恢复失败：") + reason;
    if (!result.error.endsWith(QStringLiteral("。")))
        result.error += QStringLiteral("。");
    result.error += kUnchanged;
    return result;
}

// Copies the file at from into the open file to and puts it on the disk; empty text, or why not.
QString CopyFile(const QString& from, QFileDevice& to, const Progress& progress, bool* cancelled) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取 %1（%2）").arg(QDir::toNativeSeparators(from), source.errorString());
    return DatabaseBackup::CopyBytes(source.handle(), to, progress, QStringLiteral("正在复制备份文件…"), 100,
                                     cancelled);
}

// A temporary file in folder that a killed run leaves as a leftover RemoveLeftovers recognises.
bool OpenScratch(QTemporaryFile& scratch, QString* error) {
    if (!scratch.open()) {
        *error = scratch.errorString();
        return false;
    }
    FileSafety::HoldScratch(scratch.handle());
    return true;
}

bool RenameInto(QTemporaryFile& scratch, const QString& target) {
    if (::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return false;
    scratch.setAutoRemove(false);
    FileSafety::SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

// Keeps the file at path, which does not open, as it is: its bytes, and its journal beside it under the
// kept name, so that whoever opens the kept file later meets it as it was.
QString KeepBytes(const QString& path, const QString& target, const Progress& progress, bool* cancelled) {
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder));
    for (const QString& suffix : {QStringLiteral("-journal"), QString()}) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QTemporaryFile scratch(FileSafety::ScratchTemplate(folder));
        QString error;
        if (!OpenScratch(scratch, &error))
            return error;
        error = CopyFile(path + suffix, scratch, progress, cancelled);
        if (!error.isEmpty())
            return error;
        if (!RenameInto(scratch, target + suffix))
            return FileSafety::SystemReason(errno);
    }
    return QString();
}

} // namespace

Result Restore(const QString& backup, const Progress& progress) {
    const QString database = QFileInfo(DatabaseSession::DatabasePath()).absoluteFilePath();
    const QString dataFolder = QFileInfo(database).absolutePath();
    const QString chosen = QFileInfo(backup).absoluteFilePath();
    if (!QFileInfo(chosen).isFile())
        return Refusal(QStringLiteral("找不到备份文件：%1").arg(QDir::toNativeSeparators(chosen)));
    if (chosen == database ||
        QFileInfo(chosen).canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        return Refusal(QStringLiteral("选中的是数据库文件本身，不是备份"));

    // From here the database is this restore's alone.
    DatabaseSession::CloseConnection();
    DatabaseLock lock;
    if (lock.Take(database, DatabaseLock::Mode::Exclusive) == DatabaseLock::Outcome::Busy)
        return Refusal(
            QStringLiteral("数据库正被另一个程序使用（本程序的另一个窗口，或正在运行的备份、统计等命令），"
                           "请先关闭它再恢复"));
    if (!QDir().mkpath(dataFolder))
        return Refusal(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(dataFolder)));

    // The backup's copy beside the database, checked there: what takes the database's place is what was
    // checked.
    FileSafety::RemoveScratchLeftovers(dataFolder);
    QTemporaryFile copy(FileSafety::ScratchTemplate(dataFolder));
    QString error;
    if (!OpenScratch(copy, &error))
        return Refusal(
            QStringLiteral("无法在 %1 中写入文件（%2）").arg(QDir::toNativeSeparators(dataFolder), error));
    bool cancelled = false;
    error = CopyFile(chosen, copy, progress, &cancelled);
    if (cancelled) {
        Result result;
        result.cancelled = true;
        result.error = QStringLiteral("已取消。") + kUnchanged;
        return result;
    }
    if (!error.isEmpty())
        return Refusal(QStringLiteral("无法复制备份文件：") + error);
    Result result = DatabaseBackup::Verify(copy.fileName(), progress);
    if (result.cancelled) {
        result.error = QStringLiteral("已取消。") + kUnchanged;
        return result;
    }
    if (!result.ok)
        return Refusal(
            QString(result.error)
                .replace(QDir::toNativeSeparators(copy.fileName()), QDir::toNativeSeparators(chosen)));
    result.path = chosen;

    // The database that is there now is kept as a backup first.
    if (QFileInfo::exists(database)) {
        const QString kept =
            DatabaseBackup::NewPath(DatabaseBackup::Folder(), DatabaseBackup::Kind::BeforeRestore);
        SqlConnection current;
        SqlError openError;
        const bool opens = current.Open(DatabaseSession::CurrentOptions(), &openError);
        current.Close();
        // A database that opens is kept as a checked backup; one that does not, or fails the check (a
        // damaged database is what a restore is often for), byte for byte.
        bool keptChecked = false;
        if (opens && lock.IsHeld()) {
            const Result made = DatabaseBackup::MakeFrom(DatabaseSession::CurrentOptions(), lock.Descriptor(),
                                                         kept, progress);
            if (made.cancelled) {
                result = Result();
                result.cancelled = true;
                result.error = QStringLiteral("已取消。") + kUnchanged;
                return result;
            }
            keptChecked = made.ok;
        }
        if (!keptChecked) {
            error = KeepBytes(database, kept, progress, &cancelled);
            if (!error.isEmpty())
                return Refusal(QStringLiteral("无法保存当前的数据库：") + error);
        }
        result.keptPath = kept;
    }

    // The restored file may be read and written by whoever could use the one it replaces (a temporary file
    // is the owner's alone).
    if (QFileInfo::exists(database))
        copy.setPermissions(QFile::permissions(database));
    // A journal of the file that goes must never meet the file that comes (it was rolled back when the file
    // was kept, or kept beside the copy of a file that does not open).
    QFile::remove(database + QStringLiteral("-journal"));
    if (!RenameInto(copy, database))
        return Refusal(QStringLiteral("无法替换数据库文件（%1）").arg(FileSafety::SystemReason(errno)));
    // The copy's descriptor holds the scratch lock on what is now the database.
    copy.close();
    lock.Release();

    // A backup made by an earlier version of the program gets the changes of the schema it lacks.
    const DatabaseSetup::UpgradeResult upgrade =
        DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions());
    if (!upgrade.Ok()) {
        result.ok = false;
        result.error = QStringLiteral("备份已放回，但无法升级：%1").arg(upgrade.message);
        return result;
    }
    result.ok = true;
    return result;
}

void RemoveLeftovers() {
    FileSafety::RemoveScratchLeftovers(QFileInfo(DatabaseSession::DatabasePath()).absolutePath());
    FileSafety::RemoveScratchLeftovers(DatabaseBackup::Folder());
}

QString RestoredText(const Result& result) {
    const DatabaseBackup::Entry entry = DatabaseBackup::EntryOf(result.path);
    QString text = QStringLiteral("已从 %1 的备份恢复数据库：%2。")
                       .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            DatabaseBackup::SummaryText(result.summary));
    if (!result.keptPath.isEmpty())
        text +=
            QStringLiteral("\n恢复前的数据库已保存为备份：%1").arg(QDir::toNativeSeparators(result.keptPath));
    return text;
}

} // namespace DatabaseRestore
