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

#include <unistd.h>

namespace DatabaseBackup {

namespace {

// Pages copied between two calls of the progress function (4 MB of 4 KB pages).
constexpr int kPagesPerStep = 1024;
// A copy that meets the lock of another program's change waits the connection's busy timeout each time.
constexpr int kBusyTries = 3;
// The copy's share of a backup's progress; the check takes the rest.
constexpr int kCopyPercent = 60;

const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");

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

Result Cancelled() {
    Result result;
    result.cancelled = true;
    result.error = QStringLiteral("已取消");
    return result;
}

// The progress function asked at most every 50 ms from inside a long statement.
class Throttle {
public:
    Throttle(const Progress& progress, QString what) : m_progress(progress), m_what(std::move(what)) {
        m_timer.start();
    }
    bool operator()() {
        if (!m_progress || m_timer.elapsed() < 50)
            return true;
        m_timer.restart();
        m_stopped = !m_progress(m_what, -1);
        return !m_stopped;
    }
    // The progress function said stop.
    bool Stopped() const { return m_stopped; }

private:
    const Progress& m_progress;
    bool m_stopped = false;
    QString m_what;
    QElapsedTimer m_timer;
};

bool Ask(const Progress& progress, const QString& what, int percent) {
    return !progress || progress(what, percent);
}

// What the database db has open holds; false with the reason (also for a database of another program).
bool ReadSummary(SqlConnection& db, Summary* summary, SqlError* error) {
    const QString tables =
        db.QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                     "'table' AND name IN ('tb_ReceiptMain', 'tb_Student')"),
                      error);
    if (error->IsSet())
        return false;
    if (tables.toInt() != 2) {
        *error = SqlError::Other(QStringLiteral("这不是本程序的数据库文件"));
        return false;
    }
    ResultSet rs;
    if (!db.Query(
            QStringLiteral("SELECT (SELECT count(*) FROM tb_ReceiptMain WHERE IfNull(IsDeleted, 0) <> 1), "
                           "(SELECT count(*) FROM tb_ReceiptMain WHERE IfNull(IsDeleted, 0) = 1), "
                           "(SELECT count(*) FROM tb_Student), "
                           "(SELECT ReceiptNO FROM tb_ReceiptMain ORDER BY Id DESC LIMIT 1)"),
            {}, &rs, error))
        return false;
    summary->receipts = rs.Integer(0, 0);
    summary->recycled = rs.Integer(0, 1);
    summary->pupils = rs.Integer(0, 2);
    summary->lastReceiptNo = rs.Text(0, 3);
    summary->schemaVersion = db.QueryValue(QStringLiteral("PRAGMA user_version"), error).toInt();
    return !error->IsSet();
}

SqlConnection::Options OptionsFor(const QString& path) {
    SqlConnection::Options options = DatabaseSession::CurrentOptions();
    options.path = path;
    options.create = false;
    return options;
}

// Runs sql on a connection of the raw library; false with the reason in error.
bool Exec(sqlite3* db, const char* sql, QString* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = SqlError::FromSqlite(sqlite3_errcode(db), message).message;
    sqlite3_free(message);
    return false;
}

// Copies every page of the database source has open into the new file path, which gets the same key
// settings. Empty text when done; otherwise why not ("已取消" with cancelled set when progress said stop).
QString CopyPages(SqlConnection& source, const QString& path, const Progress& progress, bool* cancelled) {
    const SqlConnection::Options& from = source.OpenedWith();
    sqlite3* dest = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{dest};
    if (opened != SQLITE_OK)
        return SqlError::FromSqlite(opened, dest ? sqlite3_errmsg(dest) : nullptr).message;
    QString error;
    // The copy is encrypted exactly as the database is: the online backup into a file without a key would
    // write the pages in the clear.
    if (from.useKey) {
        if (from.key.isEmpty())
            return QStringLiteral("数据库密钥为空");
        if (sqlite3_key(dest, from.key.constData(), int(from.key.size())) != SQLITE_OK)
            return SqlError::FromSqlite(sqlite3_errcode(dest), sqlite3_errmsg(dest)).message;
        if (!Exec(dest, "PRAGMA cipher_page_size = 4096;", &error))
            return error;
    }
    // A file that is not yet a backup needs no journal: when anything fails it is thrown away whole. It is
    // put on the disk in one go before it is checked.
    if (!Exec(dest, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", &error))
        return error;

    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source.Handle(), "main");
    if (!backup)
        return SqlError::FromSqlite(sqlite3_errcode(dest), sqlite3_errmsg(dest)).message;
    int rc = SQLITE_OK;
    int busyTries = 0;
    for (;;) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyTries > kBusyTries)
                break;
            sqlite3_sleep(100);
        } else if (rc != SQLITE_OK) {
            break;
        }
        const int total = sqlite3_backup_pagecount(backup);
        const int done = total - sqlite3_backup_remaining(backup);
        if (!Ask(progress, QStringLiteral("正在备份数据库…"), total > 0 ? done * kCopyPercent / total : 0)) {
            *cancelled = true;
            sqlite3_backup_finish(backup);
            return QStringLiteral("已取消");
        }
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return SqlError::FromSqlite(rc,
                                    rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? nullptr : sqlite3_errmsg(dest))
            .message;
    if (finished != SQLITE_OK)
        return SqlError::FromSqlite(finished, sqlite3_errmsg(dest)).message;
    return QString();
}

bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Whether path lies in folder (both resolved), at any depth.
bool IsInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return false;
    QString dir = QFileInfo(path).absolutePath();
    while (!QFileInfo(dir).isDir() && dir != QLatin1String("/"))
        dir = QFileInfo(dir).absolutePath();
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical == canonicalFolder || canonical.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

QString SummaryText(const Summary& summary) {
    QString text = QStringLiteral("收据 %1 张").arg(summary.receipts);
    if (summary.recycled > 0)
        text += QStringLiteral("（回收站另有 %1 张）").arg(summary.recycled);
    return text + QStringLiteral("，学生 %1 人").arg(summary.pupils);
}

QString Folder() {
    const QString setting = ReadSetting(Setting::BackupFolder).trimmed();
    if (setting.isEmpty())
        return AppEnvironment::DataPath(QStringLiteral("Data/Backup"));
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

QString NewPath(const QString& folder, Kind kind) {
    const QString stem =
        QDir(folder).filePath(QStringLiteral("Data-") + AppEnvironment::Now().toString(kStamp));
    const QString suffix = Suffix(kind) + QStringLiteral(".dll");
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
    return candidate;
}

QString TargetProblem(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString database = DatabaseSession::DatabasePath();
    const QFileInfo target(path);
    const QFileInfo data(database);
    // The database and what SQLite keeps beside it ("Data.dll-journal").
    if (SameFile(path, database) ||
        (target.absolutePath() == data.absolutePath() && target.fileName().startsWith(data.fileName())))
        return QStringLiteral("不能把备份写到数据库文件上：%1").arg(shown);
    if (FileSafety::IsProgramDataPath(path) && !IsInside(path, Folder()))
        return QStringLiteral("不能把备份写到程序的数据文件夹 Data 里：%1（那里存放数据库、设置和模板；"
                              "请写到备份文件夹 %2，或 Data 以外的地方）")
            .arg(shown, QDir::toNativeSeparators(Folder()));
    return QString();
}

Result Make(const QString& target, const Progress& progress) {
    SqlError error;
    SqlConnection* source = DatabaseSession::Connection(&error);
    if (!source)
        return Failure(QStringLiteral("备份失败：无法打开数据库：") + error.message);
    return MakeFrom(*source, target, progress);
}

Result MakeFrom(SqlConnection& source, const QString& target, const Progress& progress) {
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
    QTemporaryFile scratch(FileSafety::ScratchTemplate(folder));
    if (!scratch.open())
        return Failure(failure + QStringLiteral("无法在 %1 中写入文件（%2）")
                                     .arg(QDir::toNativeSeparators(folder), scratch.errorString()));
    FileSafety::HoldScratch(scratch.handle());

    bool cancelled = false;
    const QString copyError = CopyPages(source, scratch.fileName(), progress, &cancelled);
    if (cancelled)
        return Cancelled();
    if (!copyError.isEmpty())
        return Failure(failure + copyError);
    // What the database holds now is what the copy must hold: the online backup has carried every change
    // made meanwhile through this connection into the copy.
    Result result;
    SqlError error;
    if (!DatabaseContents::Read(source, &result.contents, &error) ||
        !ReadSummary(source, &result.summary, &error))
        return Failure(failure + error.message);
    if (::fsync(scratch.handle()) != 0)
        return Failure(failure + FileSafety::SystemReason(errno));
    if (source.OpenedWith().useKey && DatabaseCipher::IsPlainSqliteFile(scratch.fileName()))
        return Failure(failure + QStringLiteral("备份文件没有加密"));

    SqlConnection::Options copy = source.OpenedWith();
    copy.path = scratch.fileName();
    copy.create = false;
    Throttle keepGoing(progress, QStringLiteral("正在检查备份…"));
    if (!Ask(progress, QStringLiteral("正在检查备份…"), kCopyPercent))
        return Cancelled();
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
        return Failure(failure +
                       QStringLiteral("备份与数据库的内容不符（备份时数据库可能被另一个程序改动了），"
                                      "请再备份一次"));
    }
    if (::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return Failure(failure + QStringLiteral("无法写入 %1（%2）")
                                     .arg(QDir::toNativeSeparators(target), FileSafety::SystemReason(errno)));
    scratch.setAutoRemove(false);
    scratch.close();
    FileSafety::SyncFolder(folder);
    Ask(progress, QStringLiteral("备份完成"), 100);
    result.ok = true;
    result.path = QFileInfo(target).absoluteFilePath();
    return result;
}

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
    if (error.IsSet()) {
        if (keepGoing.Stopped())
            return Cancelled();
        return Failure(QStringLiteral("无法读取这个备份文件：%1（%2）").arg(shown, error.message));
    }
    if (check != QLatin1String("ok"))
        return Failure(QStringLiteral("这个备份文件已损坏（完整性检查：%1）：%2")
                           .arg(check.section(QLatin1Char('\n'), 0, 2), shown));
    if (!ReadSummary(db, &result.summary, &error) || !DatabaseContents::Read(db, &result.contents, &error))
        return Failure(QStringLiteral("这个文件不能用来恢复：%1（%2）").arg(shown, error.message));
    const int supported = DatabaseSetup::SchemaVersion();
    if (result.summary.schemaVersion > supported)
        return Failure(
            QStringLiteral("这个备份来自较新版本的程序（数据库版本 %1，本程序只认到版本 %2），不能用"
                           "它恢复：%3")
                .arg(result.summary.schemaVersion)
                .arg(supported)
                .arg(shown));
    result.ok = true;
    return result;
}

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
    if (!entry.time.isValid()) {
        entry.kind = Kind::Other;
        entry.time = info.lastModified();
    }
    return entry;
}

void Inspect(Entry* entry) {
    entry->inspected = true;
    SqlConnection db;
    SqlError error;
    entry->usable = db.Open(OptionsFor(entry->path), &error) && ReadSummary(db, &entry->summary, &error);
    entry->problem = entry->usable ? QString() : error.message;
}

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

QStringList Rotate(const QString& folder, int keep) {
    keep = std::max(keep, 1);
    QList<Entry> entries = List(folder, false);
    QList<Entry*> automatic;
    for (Entry& entry : entries) {
        if (entry.kind == Kind::AtStart || entry.kind == Kind::AtClose)
            automatic.append(&entry);
    }
    if (automatic.size() <= keep)
        return {};
    // The newest backup that still opens stays, whatever its place.
    const Entry* newestUsable = nullptr;
    for (Entry& entry : entries) {
        Inspect(&entry);
        if (entry.usable) {
            newestUsable = &entry;
            break;
        }
    }
    QStringList removed;
    for (qsizetype i = keep; i < automatic.size(); ++i) {
        if (automatic[i] == newestUsable)
            continue;
        if (QFile::remove(automatic[i]->path))
            removed.append(automatic[i]->path);
    }
    return removed;
}

bool StartBackupDue() {
    if (!ReadSetting(Setting::BackupOnStart))
        return false;
    const QDate today = AppEnvironment::Now().date();
    const QList<Entry> entries = List(Folder(), false);
    return std::none_of(entries.cbegin(), entries.cend(), [&today](const Entry& entry) {
        return entry.kind == Kind::AtStart && entry.time.date() == today;
    });
}

Result MakeAutomatic(Kind kind, const Progress& progress) {
    const QString folder = Folder();
    Result result = Make(NewPath(folder, kind), progress);
    if (result.ok)
        Rotate(folder, ReadSetting(Setting::BackupKeep));
    return result;
}

CheckResult Check(const Progress& progress) {
    CheckResult result;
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
    if (!ReadSummary(db, &result.summary, &error) && result.integrity == QLatin1String("ok")) {
        result.error = error.message;
        return result;
    }
    result.ok = result.integrity == QLatin1String("ok");
    return result;
}

QStringList CheckLines(const CheckResult& result) {
    QStringList lines;
    if (!result.error.isEmpty())
        lines << QStringLiteral("无法检查数据库：%1").arg(result.error);
    else if (result.ok)
        lines << QStringLiteral("数据库完好（完整性检查：ok）");
    else
        lines << QStringLiteral("数据库已损坏，完整性检查发现：")
              << result.integrity.split(QLatin1Char('\n')).mid(0, 10);
    if (result.error.isEmpty()) {
        lines << QStringLiteral("收据：%1 张").arg(result.summary.receipts) +
                     (result.summary.recycled > 0
                          ? QStringLiteral("（回收站另有 %1 张）").arg(result.summary.recycled)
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
