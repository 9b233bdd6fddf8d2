/*
 * Makes, checks, lists and thins out copies of the database file, and reports whether the live
 * database is intact. A backup runs from Make into MakeFrom: the bytes go to a scratch file in the
 * target folder, are checked against what a read transaction found, and only then take the
 * target's name. The names built by NewPath carry time and kind, and EntryOf reads both back, so
 * Rotate and StartBackupDue work from the folder alone. Make, MakeFrom and Verify hand back
 * failures as a Result with a text for the user; a stop asked for through the progress function
 * sets its cancelled flag.
 */
#include "db/DatabaseBackup.h"

#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/FileSafety.h"
#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseBackup {

namespace {

// The copy's share of a backup's progress; the check takes the rest.
constexpr int kCopyPercent = 60;

// EntryOf parses file names with this same format, so a change here must go together with the
// digit groups in NamePattern, or existing backups lose their time and kind.
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");

// Manual and Other share the empty suffix. EntryOf therefore reads a well-formed name without a
// suffix as Manual and keeps Other for names that give no valid time.
QString Suffix(Kind kind) {
    switch (kind) {
    case Kind::AtStart:
        return QStringLiteral("-start");
    case Kind::AtClose:
        return QStringLiteral("-close");
    case Kind::BeforeRestore:
        return QStringLiteral("-before-restore");
    case Kind::Manual:
    case Kind::Other:
        break;
    }
    return QString();
}

// Capture 1 is the time stamp and capture 2 the kind's suffix, empty for a manual backup. The
// counter NewPath adds is matched but not captured, so "-2-start" still yields "-start".
const QRegularExpression& NamePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^Data-(\\d{8}-\\d{6})(?:-\\d+)?(-start|-close|-before-restore)?\\.dll$"));
    return pattern;
}

Result Failure(const QString& error) {
    Result result;
    result.error = error;
    return result;
}

// The error text is set along with the flag, so a caller that shows only the error still has
// something to say.
Result Cancelled() {
    Result result;
    result.cancelled = true;
    result.error = QStringLiteral("已取消");
    return result;
}

// The progress function asked at most every 50 ms from inside a long statement.
class Throttle {
public:
    // The timer starts here, so a check that ends within 50 ms never asks the progress function at
    // all.
    Throttle(const Progress& progress, QString what) : m_progress(progress), m_what(std::move(what)) {
        m_timer.start();
    }
    // True means go on. Between two questions the answer is true without asking, which keeps the
    // cost low when a statement calls this very often.
    bool operator()() {
        if (!m_progress || m_timer.elapsed() < 50)
            return true;
        m_timer.restart();
        // The answer is kept because a statement that was stopped comes back as an ordinary error;
        // Stopped() lets the callers tell the user's cancelling from a real failure.
        m_stopped = !m_progress(m_what, -1);
        return !m_stopped;
    }
    // The progress function said stop.
    bool Stopped() const { return m_stopped; }

private:
    // Only a reference: the progress function must outlive this object.
    const Progress& m_progress;
    bool m_stopped = false;
    QString m_what;
    QElapsedTimer m_timer;
};

// Without a progress function nobody can cancel, so the answer is to go on.
bool Ask(const Progress& progress, const QString& what, int percent) {
    return !progress || progress(what, percent);
}

// What the database db has open holds; false with the reason (also for a database of another program).
// Counting the receipts in the recycle bin reads the whole receipt table; the rest is read from indexes.
bool ReadSummary(SqlConnection& db, Summary* summary, SqlError* error, bool withRecycleBin = false) {
    // Both tables must exist, so only a count of 2 passes; with 0 or 1 the file is refused before
    // a query on a missing table could fail with a less helpful message.
    const QString tables =
        db.QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                     "'table' AND name IN ('tb_ReceiptMain', 'tb_Student')"),
                      error);
    // Tested before the count is judged, otherwise a read error would be overwritten by the
    // message about a foreign database.
    if (error->IsSet())
        return false;
    if (tables.toInt() != 2) {
        *error = SqlError::Other(QStringLiteral("这不是本程序的数据库文件"));
        return false;
    }
    // Each count on its own: only a plain "SELECT count(*) FROM t" is answered from the smallest index.
    summary->receipts =
        db.QueryValue(QStringLiteral("SELECT count(*) FROM tb_ReceiptMain"), error).toLongLong();
    if (!error->IsSet())
        summary->pupils =
            db.QueryValue(QStringLiteral("SELECT count(*) FROM tb_Student"), error).toLongLong();
    if (!error->IsSet())
        summary->lastReceiptNo = db.QueryValue(
            QStringLiteral("SELECT ReceiptNO FROM tb_ReceiptMain ORDER BY Id DESC LIMIT 1"), error);
    // -1 stands for "not counted". SummaryText and CheckLines mention the recycle bin only above
    // 0, so neither -1 nor an empty bin is shown.
    summary->recycled = -1;
    if (!error->IsSet() && withRecycleBin)
        summary->recycled =
            db.QueryValue(
                  QStringLiteral("SELECT count(*) FROM tb_ReceiptMain WHERE IfNull(IsDeleted, 0) = 1"), error)
                .toLongLong();
    if (error->IsSet())
        return false;
    summary->schemaVersion = db.QueryValue(QStringLiteral("PRAGMA user_version"), error).toInt();
    return !error->IsSet();
}

// Everything but the path comes from the running session, the key included, so a backup made under
// another key does not open. With create off, a missing file is an error and no empty database
// appears in its place.
SqlConnection::Options OptionsFor(const QString& path) {
    SqlConnection::Options options = DatabaseSession::CurrentOptions();
    options.path = path;
    options.create = false;
    return options;
}

// Compares the paths with links resolved. canonicalFilePath() is empty for a file that does not
// exist; without the test for that, two missing files would count as the same one.
bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// path with its symbolic links and ".." resolved, also where its last parts do not exist yet (the deepest
// existing folder resolved, the rest appended).
QString Resolved(const QString& path) {
    // Example: with /a/link pointing to /b and no folder "new" in it, /a/link/new/x.dll is
    // shortened twice, leaving "new" and "x.dll" in rest; /a/link resolves to /b and the result is
    // /b/new/x.dll.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // When the existing part cannot be resolved, its cleaned absolute path is used as it stands.
    rest.prepend(canonical.isEmpty() ? existing : canonical);
    return QDir::cleanPath(rest.join(QLatin1Char('/')));
}

// Whether path lies in folder (both resolved), at any depth.
bool IsInside(const QString& path, const QString& folder) {
    // The slash added below keeps a neighbour such as "Backup2" from passing as part of "Backup".
    // The folder itself does not count as inside.
    const QString resolvedFolder = Resolved(folder);
    return Resolved(path).startsWith(resolvedFolder + QLatin1Char('/'));
}

} // namespace

// The recycled receipts are part of the total: 120 receipts with 5 in the bin read as 120, then 5
// in brackets.
QString SummaryText(const Summary& summary) {
    QString text = QStringLiteral("收据 %1 张").arg(summary.receipts);
    if (summary.recycled > 0)
        text += QStringLiteral("（其中回收站 %1 张）").arg(summary.recycled);
    return text + QStringLiteral("，学生 %1 人").arg(summary.pupils);
}

QString Folder() {
    const QString setting = ReadSetting(Setting::BackupFolder).trimmed();
    if (setting.isEmpty())
        return AppEnvironment::DataPath(QStringLiteral("Data/Backup"));
    // A relative setting counts from the program's folder, not from the current working directory,
    // which depends on how the program was started; an absolute one is kept.
    return QDir::cleanPath(QDir(AppEnvironment::ProgramFolder()).absoluteFilePath(setting));
}

QString KindText(Kind kind) {
    switch (kind) {
    case Kind::Manual:
        return QStringLiteral("手动备份");
    case Kind::AtStart:
        return QStringLiteral("启动时自动备份");
    case Kind::AtClose:
        return QStringLiteral("退出时自动备份");
    case Kind::BeforeRestore:
        return QStringLiteral("恢复前的数据库");
    case Kind::Other:
        break;
    }
    return QStringLiteral("其他备份文件");
}

// The name is free only at the moment of the call; nothing is created to reserve it. A second
// manual backup within one second gets "-2" after the stamp, the next "-3". Links are tested
// separately because exists() follows them and reports false for one whose target is gone.
QString NewPath(const QString& folder, Kind kind) {
    const QString stem =
        QDir(folder).filePath(QStringLiteral("Data-") + AppEnvironment::Now().toString(kStamp));
    const QString suffix = Suffix(kind) + QStringLiteral(".dll");
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
    return candidate;
}

// An empty answer means the path may be used. The name test works by prefix, so in the database's
// own folder any file whose name begins with the database's file name is refused too.
QString TargetProblem(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString database = DatabaseSession::DatabasePath();
    const QFileInfo target(path);
    const QFileInfo data(database);
    // The database and what SQLite keeps beside it ("Data.dll-journal").
    if (SameFile(path, database) ||
        (target.absolutePath() == data.absolutePath() && target.fileName().startsWith(data.fileName())))
        return QStringLiteral("不能把备份写到数据库文件上：%1").arg(shown);
    // The backup folder is exempt because by default it lies inside the data folder.
    if (FileSafety::IsProgramDataPath(path) && !IsInside(path, Folder()))
        return QStringLiteral("不能把备份写到程序的数据文件夹 Data 里：%1（那里存放数据库、设置和模板；"
                              "请写到备份文件夹 %2，或 Data 以外的地方）")
            .arg(shown, QDir::toNativeSeparators(Folder()));
    return QString();
}

// Copies the whole file and returns an empty text on success. When cancelled it sets the flag and
// also returns a text, so callers have to look at the flag first.
QString CopyBytes(int from, QFileDevice& to, const Progress& progress, const QString& what, int percentSpan,
                  bool* cancelled) {
    struct stat st {};
    // The size serves the progress display only; the loop ends at the end of the file, so a failed
    // fstat merely leaves the percentage at 0.
    const qint64 total = ::fstat(from, &st) == 0 ? qint64(st.st_size) : 0;
    QByteArray buffer(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 done = 0;;) {
        // pread takes its own offset, so the position of the descriptor, which may belong to the
        // session, is neither relied on nor moved.
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), off_t(done));
        if (n < 0) {
            // Interrupted by a signal before anything was read: done is unchanged, so the same
            // block is read again.
            if (errno == EINTR)
                continue;
            return QStringLiteral("无法读取（%1）").arg(FileSafety::SystemReason(errno));
        }
        if (n == 0)
            break;
        // Cleared so that the reason shown below cannot be left over from an earlier call. The
        // flush brings out a full disk at this block instead of leaving it in Qt's buffer.
        errno = 0;
        if (to.write(buffer.constData(), n) != n || !to.flush())
            return QStringLiteral("无法写入（%1）").arg(FileSafety::SystemReason(errno));
        done += n;
        // With percentSpan 60, 100 MB of 200 MB gives 100 * 60 / 200 = 30. The min keeps the value
        // within the span should the file turn out longer than first measured.
        if (!Ask(progress, what, total > 0 ? int(std::min(done, total) * percentSpan / total) : 0)) {
            *cancelled = true;
            return QStringLiteral("已取消");
        }
    }
    // The data must be on the disk before MakeFrom renames the file; otherwise a power cut could
    // leave the final name on an incomplete copy.
    if (::fsync(to.handle()) != 0)
        return QStringLiteral("无法写入（%1）").arg(FileSafety::SystemReason(errno));
    return QString();
}

Result Make(const QString& target, const Progress& progress) {
    const QString failure = QStringLiteral("备份失败：");
    SqlError error;
    SqlConnection* session = DatabaseSession::Connection(&error);
    if (!session)
        return Failure(failure + QStringLiteral("无法打开数据库：") + error.message);
    // The bytes are read through the descriptor the session keeps on the file: closing one of our own could
    // drop the locks of a change the session has under way.
    const int fd = DatabaseSession::FileDescriptor();
    if (fd >= 0)
        return MakeFrom(session->OpenedWith(), fd, target, progress);
    // Without a kept descriptor the file is opened and closed here, and under POSIX rules closing
    // it drops the locks this process holds on that file. That must not happen in the middle of a
    // transaction.
    if (session->InTransaction())
        return Failure(failure + QStringLiteral("数据库正在写入，请稍后再备份"));
    QFile file(session->OpenedWith().path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure(failure + QStringLiteral("无法读取数据库文件（%1）").arg(file.errorString()));
    return MakeFrom(session->OpenedWith(), file.handle(), target, progress);
}

// sourceFd must be open on the same file that source.path names: the contents are read through a
// new connection, the bytes through the descriptor. The descriptor stays the caller's and is not
// closed here.
Result MakeFrom(const SqlConnection::Options& source, int sourceFd, const QString& target,
                const Progress& progress) {
    const QString failure = QStringLiteral("备份失败：");
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (info.isDir())
        return Failure(failure +
                       QStringLiteral("已有同名的文件夹：%1").arg(QDir::toNativeSeparators(target)));
    if (!QDir().mkpath(folder))
        return Failure(failure + QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    // What killed backups left in this folder goes first.
    FileSafety::RemoveScratchLeftovers(folder);
    // Created in the target's own folder because rename() cannot cross file systems. Until
    // auto-remove is switched off further down, each early return deletes the scratch file.
    QTemporaryFile scratch(FileSafety::ScratchTemplate(folder));
    if (!scratch.open())
        return Failure(failure + QStringLiteral("无法在 %1 中写入文件（%2）")
                                     .arg(QDir::toNativeSeparators(folder), scratch.errorString()));
    FileSafety::HoldScratch(scratch.handle());

    // The copy is taken inside one read transaction of a connection of its own: while it holds the file's
    // shared lock no change can reach the file (a change is written only under the exclusive lock, which
    // waits for every reader), so the bytes are those of one committed state, the one counted here. A
    // change the program has under way is not in it; the change waits for the copy and is then committed.
    Result result;
    {
        SqlConnection snapshot;
        SqlError error;
        qint64 none = 0;
        SqlConnection::Options options = source;
        options.create = false;
        // BEGIN by itself takes no lock in SQLite; the first read does. Contents and summary are
        // therefore read before the copy starts, which also ties them to the same committed state
        // as the bytes.
        if (!snapshot.Open(options, &error) ||
            !snapshot.Execute(QStringLiteral("BEGIN"), {}, &none, &error) ||
            !DatabaseContents::Read(snapshot, &result.contents, &error) ||
            !ReadSummary(snapshot, &result.summary, &error))
            return Failure(failure + error.message);
        bool cancelled = false;
        const QString copyError = CopyBytes(sourceFd, scratch, progress, QStringLiteral("正在备份数据库…"),
                                            kCopyPercent, &cancelled);
        // Nothing was written, so this only gives the shared lock back. The check that follows
        // reads the copy alone, and waiting changes need not wait for it.
        snapshot.Execute(QStringLiteral("COMMIT"), {}, &none, &error);
        // Looked at before the copy's error text, which is set on cancelling too and would turn it
        // into a failure.
        if (cancelled)
            return Cancelled();
        if (!copyError.isEmpty())
            return Failure(failure + copyError);
    }
    // The backup carries the database's key: a file without it would hold the receipts in the clear.
    if (source.useKey && DatabaseCipher::IsPlainSqliteFile(scratch.fileName()))
        return Failure(failure + QStringLiteral("备份文件没有加密"));

    // The copy is opened with the source's key, so passing the check also shows that the backup
    // can be opened with that key.
    SqlConnection::Options copy = source;
    copy.path = scratch.fileName();
    copy.create = false;
    Throttle keepGoing(progress, QStringLiteral("正在检查备份…"));
    if (!Ask(progress, QStringLiteral("正在检查备份…"), kCopyPercent))
        return Cancelled();
    // std::ref matters: a copied Throttle would keep the stop to itself, and Stopped() on this one
    // would stay false.
    const DatabaseContents::FileCheck check =
        DatabaseContents::CheckFile(copy, &result.contents, std::ref(keepGoing));
    using Outcome = DatabaseContents::FileCheck::Outcome;
    switch (check.outcome) {
    case Outcome::Sound:
        break;
    case Outcome::Unreadable:
        if (keepGoing.Stopped())
            return Cancelled();
        return Failure(failure + QStringLiteral("备份文件无法读取：") + check.detail);
    case Outcome::NotIntact:
        return Failure(failure + QStringLiteral("备份文件未通过完整性检查（%1）").arg(check.detail));
    case Outcome::Differs:
        return Failure(failure + QStringLiteral("备份与数据库的内容不符"));
    }
    // rename() puts the finished file in place in one step and replaces an existing target, which
    // QFile::rename() refuses to do. Up to this point an older file of that name is untouched.
    if (::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return Failure(failure + QStringLiteral("无法写入 %1（%2）")
                                     .arg(QDir::toNativeSeparators(target), FileSafety::SystemReason(errno)));
    // The file now goes by the target's name, so the object must no longer try to delete it under
    // the scratch name.
    scratch.setAutoRemove(false);
    scratch.close();
    FileSafety::SyncFolder(folder);
    // The answer is ignored: the backup is already in place, too late to cancel.
    Ask(progress, QStringLiteral("备份完成"), 100);
    result.ok = true;
    result.path = QFileInfo(target).absoluteFilePath();
    return result;
}

// The steps build on each other: open with the current key, integrity, version, then the counts
// and contents. A failure is returned as a Result of its own, without the path or counts gathered
// so far.
Result Verify(const QString& path, const Progress& progress) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return Failure(QStringLiteral("找不到备份文件：%1").arg(shown));
    SqlConnection db;
    SqlError error;
    Result result;
    result.path = QFileInfo(path).absoluteFilePath();
    if (!db.Open(OptionsFor(path), &error))
        return Failure(
            QStringLiteral("无法用当前的密钥打开这个备份文件：%1（%2）").arg(shown, error.message));
    Throttle keepGoing(progress, QStringLiteral("正在检查备份文件…"));
    if (!Ask(progress, QStringLiteral("正在检查备份文件…"), -1))
        return Cancelled();
    const QString check = DatabaseContents::IntegrityCheck(db, &error, std::ref(keepGoing));
    // A set error means the check could not be finished; a text other than "ok" means that it ran
    // and found damage, of which the first three lines are shown.
    if (error.IsSet()) {
        if (keepGoing.Stopped())
            return Cancelled();
        return Failure(QStringLiteral("无法读取这个备份文件：%1（%2）").arg(shown, error.message));
    }
    if (check != QLatin1String("ok"))
        return Failure(QStringLiteral("这个备份文件已损坏（完整性检查：%1）：%2")
                           .arg(check.section(QLatin1Char('\n'), 0, 2), shown));
    // A newer program may have changed the tables in ways this one does not know.
    const int version = db.QueryValue(QStringLiteral("PRAGMA user_version"), &error).toInt();
    // Only a higher version is refused; backups of the same or an older version go on to the next
    // step.
    const int supported = DatabaseSetup::SchemaVersion();
    if (!error.IsSet() && version > supported)
        return Failure(
            QStringLiteral("这个备份来自较新版本的程序（数据库版本 %1，本程序只认到版本 %2），不能用"
                           "它恢复：%3")
                .arg(version)
                .arg(supported)
                .arg(shown));
    // A failure to read the version has not been reported yet, as the test above passes over it;
    // it is caught here together with those of the summary and contents.
    if (error.IsSet() || !ReadSummary(db, &result.summary, &error, /*withRecycleBin=*/true) ||
        !DatabaseContents::Read(db, &result.contents, &error))
        return Failure(QStringLiteral("这个文件不能用来恢复：%1（%2）").arg(shown, error.message));
    result.ok = true;
    return result;
}

// Works from the name and file details without opening the file. The time in the name is preferred
// because copying a backup elsewhere can change its modification time.
Entry EntryOf(const QString& path) {
    const QFileInfo info(path);
    Entry entry;
    entry.path = info.absoluteFilePath();
    entry.size = info.size();
    const QRegularExpressionMatch match = NamePattern().match(info.fileName());
    if (match.hasMatch()) {
        entry.time = QDateTime::fromString(match.captured(1), kStamp);
        const QString suffix = match.captured(2);
        entry.kind = suffix == Suffix(Kind::AtStart)         ? Kind::AtStart
                     : suffix == Suffix(Kind::AtClose)       ? Kind::AtClose
                     : suffix == Suffix(Kind::BeforeRestore) ? Kind::BeforeRestore
                                                             : Kind::Manual;
    }
    // Also reached when the name fits the pattern but its digits are no real time, such as a month
    // 99; the kind read from the suffix is then given up as well.
    if (!entry.time.isValid()) {
        entry.kind = Kind::Other;
        entry.time = info.lastModified();
    }
    return entry;
}

// Usable means that the file opens with the current key and its tables can be counted. No
// integrity check is made here; that is left to Verify.
void Inspect(Entry* entry) {
    entry->inspected = true;
    SqlConnection db;
    SqlError error;
    entry->usable = db.Open(OptionsFor(entry->path), &error) && ReadSummary(db, &entry->summary, &error);
    entry->problem = entry->usable ? QString() : error.message;
}

// Looks at this folder only, not below it, and skips symbolic links. Files with foreign names are
// listed too, as Other; a missing folder gives an empty list.
QList<Entry> List(const QString& folder, bool inspect) {
    QList<Entry> entries;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.dll")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files)
        entries.append(EntryOf(file.absoluteFilePath()));
    // Newest first; of two made in the same second, the later name ("-2") first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    if (inspect) {
        for (Entry& entry : entries)
            Inspect(&entry);
    }
    return entries;
}

// Only backups made at start and at close are counted and removed; manual ones, those made before
// a restore and other files stay. A keep of 0 or less is treated as 1.
QStringList Rotate(const QString& folder, int keep) {
    keep = std::max(keep, 1);
    QList<Entry> entries = List(folder, false);
    // These point into entries, which must not grow, shrink or be reordered while they are in use.
    QList<Entry*> automatic;
    for (Entry& entry : entries) {
        if (entry.kind == Kind::AtStart || entry.kind == Kind::AtClose)
            automatic.append(&entry);
    }
    // Leaves before any file is opened, as there is nothing to remove.
    if (automatic.size() <= keep)
        return {};
    // The newest backup that still opens stays, whatever its place.
    const Entry* newestUsable = nullptr;
    // The list runs from new to old, so the first that opens is the newest, and older files are
    // not opened. It can be of any kind; when it is a manual one, no automatic backup is spared.
    for (Entry& entry : entries) {
        Inspect(&entry);
        if (entry.usable) {
            newestUsable = &entry;
            break;
        }
    }
    QStringList removed;
    // Example: keep is 2, there are five automatic backups and only the fourth opens. The third
    // and fifth are removed, the fourth is spared, and three remain.
    for (qsizetype i = keep; i < automatic.size(); ++i) {
        if (automatic[i] == newestUsable)
            continue;
        // A file that cannot be deleted is left out of the answer, which lists only what is really
        // gone.
        if (QFile::remove(automatic[i]->path))
            removed.append(automatic[i]->path);
    }
    return removed;
}

// Allows one start backup a day, judged by the kind and date in the file names. A manual or
// closing backup of the same day does not count, and the file is not opened to see whether it is
// usable.
bool StartBackupDue() {
    if (!ReadSetting(Setting::BackupOnStart))
        return false;
    const QDate today = AppEnvironment::Now().date();
    const QList<Entry> entries = List(Folder(), false);
    return std::none_of(entries.cbegin(), entries.cend(), [&today](const Entry& entry) {
        return entry.kind == Kind::AtStart && entry.time.date() == today;
    });
}

// Old backups are thinned out only after the new one succeeded, so a run of failures never uses up
// the earlier ones. What Rotate removed or failed to remove does not affect the result.
Result MakeAutomatic(Kind kind, const Progress& progress) {
    const QString folder = Folder();
    Result result = Make(NewPath(folder, kind), progress);
    if (result.ok)
        Rotate(folder, ReadSetting(Setting::BackupKeep));
    return result;
}

CheckResult Check(const Progress& progress) {
    CheckResult result;
    // Looked up before the database is opened, so that the report can name the last backup even
    // when the opening fails.
    const QList<Entry> backups = List(Folder(), false);
    if (!backups.isEmpty()) {
        result.hasBackup = true;
        result.lastBackup = backups.first();
    }
    SqlConnection db;
    SqlError error;
    if (!db.Open(DatabaseSession::CurrentOptions(), &error)) {
        result.error = error.message;
        return result;
    }
    Throttle keepGoing(progress, QStringLiteral("正在检查数据库…"));
    if (!Ask(progress, QStringLiteral("正在检查数据库…"), -1)) {
        result.error = QStringLiteral("已取消");
        return result;
    }
    result.integrity = DatabaseContents::IntegrityCheck(db, &error, std::ref(keepGoing));
    if (error.IsSet()) {
        result.error = keepGoing.Stopped() ? QStringLiteral("已取消") : error.message;
        return result;
    }
    // A damaged database may well fail on the counts too. The integrity findings are then worth
    // more than that error, so it is not reported and ok simply ends up false.
    if (!ReadSummary(db, &result.summary, &error, /*withRecycleBin=*/true) &&
        result.integrity == QLatin1String("ok")) {
        result.error = error.message;
        return result;
    }
    result.ok = result.integrity == QLatin1String("ok");
    return result;
}

// An error means that the check gave no verdict, so neither "intact" nor "damaged" is claimed. Of
// the findings at most ten lines are shown.
QStringList CheckLines(const CheckResult& result) {
    QStringList lines;
    if (!result.error.isEmpty())
        lines << QStringLiteral("无法检查数据库：%1").arg(result.error);
    else if (result.ok)
        lines << QStringLiteral("数据库完好（完整性检查：ok）");
    else
        lines << QStringLiteral("数据库已损坏，完整性检查发现：")
              << result.integrity.split(QLatin1Char('\n')).mid(0, 10);
    // The counts are also given for a damaged database, but not after an error, when they may
    // never have been read.
    if (result.error.isEmpty()) {
        lines << QStringLiteral("收据：%1 张").arg(result.summary.receipts) +
                     (result.summary.recycled > 0
                          ? QStringLiteral("（其中回收站 %1 张）").arg(result.summary.recycled)
                          : QString());
        lines << QStringLiteral("学生：%1 人").arg(result.summary.pupils);
        lines << QStringLiteral("最后一张收据：%1")
                     .arg(result.summary.lastReceiptNo.isEmpty() ? QStringLiteral("（还没有收据）")
                                                                 : result.summary.lastReceiptNo);
    }
    if (result.hasBackup)
        lines << QStringLiteral("最近一次备份：%1（%2）：%3")
                     .arg(result.lastBackup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          KindText(result.lastBackup.kind), QDir::toNativeSeparators(result.lastBackup.path));
    else
        lines << QStringLiteral("最近一次备份：备份文件夹 %1 中还没有备份")
                     .arg(QDir::toNativeSeparators(Folder()));
    if (!result.ok)
        lines << QStringLiteral("可以用“数据维护 → 恢复数据库…”从备份恢复。");
    return lines;
}

} // namespace DatabaseBackup
