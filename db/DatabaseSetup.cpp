#include "db/DatabaseSetup.h"

#include "db/DatabaseSession.h"
#include "db/FileSafety.h"
#include "db/PasswordHash.h"
#include "helpers/AppEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Runs sql inside one transaction on db; rolls back on failure.
bool RunInTransaction(SqlConnection& db, const QString& sql, SqlError* error) {
    qint64 changes = 0;
    if (!db.Execute(QStringLiteral("BEGIN IMMEDIATE"), {}, &changes, error))
        return false;
    if (db.Execute(sql, {}, &changes, error) && db.Execute(QStringLiteral("COMMIT"), {}, &changes, error))
        return true;
    SqlError ignored;
    db.Execute(QStringLiteral("ROLLBACK"), {}, &changes, &ignored);
    return false;
}

// An exclusive hold on a folder for as long as it lives, so that two setups of the same folder cannot run
// at once. The hold goes with the process, also when it is killed.
class FolderHold {
public:
    explicit FolderHold(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // A folder that cannot be opened is left to the steps that follow, which say why.
        m_taken = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ~FolderHold() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    // True when another process holds the folder.
    bool Taken() const { return m_taken; }

private:
    int m_fd = -1;
    bool m_taken = false;
};

} // namespace

QList<DatabaseSetup::Migration> DatabaseSetup::Migrations() {
    QList<Migration> migrations;
    const QDir dir(QStringLiteral(":/sql/migrations"));
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)_.*\\.sql$"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            migrations.append({match.captured(1).toInt(), ReadResource(dir.filePath(name))});
    }
    return migrations;
}

int DatabaseSetup::SchemaVersion() {
    const QList<Migration> migrations = Migrations();
    return migrations.isEmpty() ? 1 : migrations.last().version;
}

QString DatabaseSetup::CreateDatabase(const SqlConnection::Options& options) {
    const QString failure = QStringLiteral("创建数据库失败：");
    if (QFileInfo::exists(options.path))
        return failure + QStringLiteral("数据库文件已存在，未做任何改动：%1").arg(options.path);
    const QString schema = ReadResource(QStringLiteral(":/sql/schema.sql"));
    if (schema.isEmpty())
        return failure + QStringLiteral("程序缺少数据库结构文件");
    const QString adminHash = PasswordHash::Hash(QString());
    if (adminHash.isEmpty())
        return failure + QStringLiteral("无法生成密码摘要");

    // Build the file under another name and give it its real name only when it is complete.
    const QString partial = options.path + QStringLiteral(".new");
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
    SqlConnection::Options create = options;
    create.path = partial;
    create.create = true;
    {
        SqlConnection db;
        SqlError error;
        qint64 changes = 0;
        const bool ok =
            db.Open(create, &error) &&
            RunInTransaction(db, schema + QStringLiteral("\nPRAGMA user_version = %1;").arg(SchemaVersion()),
                             &error) &&
            db.Execute(
                QStringLiteral("INSERT INTO tb_User (RealName, Password, Power, Status) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("超级管理员"), adminHash, QStringLiteral("超级管理员"),
                 QStringLiteral("有效")},
                &changes, &error);
        db.Close();
        if (!ok) {
            QFile::remove(partial);
            QFile::remove(partial + QStringLiteral("-journal"));
            return failure + error.message;
        }
    }
    // A file the disk did not take whole never gets the real name.
    if (!FileSafety::SyncFile(partial)) {
        const QString reason = FileSafety::SystemReason(errno);
        QFile::remove(partial);
        return failure + reason;
    }
    // link() refuses to replace a file that appeared in the meantime.
    if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(options.path).constData()) != 0) {
        const QString reason = FileSafety::SystemReason(errno);
        QFile::remove(partial);
        return failure + reason;
    }
    QFile::remove(partial);
    FileSafety::SyncFolder(QFileInfo(options.path).absolutePath());
    return QString();
}

DatabaseSetup::InitResult DatabaseSetup::InitDataFolder() {
    const QString folder = AppEnvironment::ProgramFolder();
    QDir dir(folder);
    for (const QString& sub :
         {QStringLiteral("Data"), QStringLiteral("Data/Template"), QStringLiteral("Data/Grid")}) {
        if (!dir.mkpath(sub))
            return {false, QStringLiteral("无法创建文件夹：%1").arg(folder + sub)};
    }
    DatabaseSession::LoadSettings();
    const SqlConnection::Options options = DatabaseSession::CurrentOptions();
    // Two setups started at once: the first makes the database, the second refuses.
    const FolderHold hold(QFileInfo(options.path).absolutePath());
    if (hold.Taken())
        return {false, QStringLiteral("另一个程序正在创建数据库，未做任何改动：%1").arg(options.path)};
    if (QFileInfo::exists(options.path) || QFileInfo(options.path).isSymLink())
        return {false, QStringLiteral("数据库文件已存在，未做任何改动：%1").arg(options.path)};
    const QString error = CreateDatabase(options);
    if (!error.isEmpty())
        return {false, error};
    return {true, QStringLiteral("已创建数据库：%1").arg(options.path)};
}

DatabaseSetup::UpgradeResult DatabaseSetup::UpgradeDatabase(const SqlConnection::Options& options,
                                                            const QList<Migration>& migrations) {
    using Outcome = UpgradeResult::Outcome;
    const QString failure = QStringLiteral("升级数据库失败：");
    const int target = migrations.isEmpty() ? 1 : migrations.last().version;
    int version = 0;
    {
        // Reading the version is no upgrade yet: a file that cannot be read is left to the login, which
        // says "连接数据库失败" with the reason.
        SqlConnection db;
        SqlError error;
        if (!db.Open(options, &error))
            return {Outcome::NotRead, error.message};
        version = db.QueryValue(QStringLiteral("PRAGMA user_version"), &error).toInt();
        if (error.IsSet())
            return {Outcome::NotRead, error.message};
        if (version == 0) {
            // A file without a version but with the receipt table is one of the first files: version 1.
            const QString tables =
                db.QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                             "name = 'tb_ReceiptMain' COLLATE NOCASE"),
                              &error);
            if (error.IsSet())
                return {Outcome::NotRead, error.message};
            if (tables.toInt() == 0)
                return {Outcome::NotRead, QStringLiteral("这不是本程序的数据库文件：%1").arg(options.path)};
            version = 1;
        }
    }
    if (version >= target)
        return {Outcome::UpToDate, QString()};

    DatabaseSession::CloseConnection();
    const QString backup = FileSafety::FreeBackupPath(options.path, QStringLiteral("v%1.").arg(version));
    if (!QFile::copy(options.path, backup))
        return {Outcome::Failed, failure + QStringLiteral("无法保留原文件的备份：%1").arg(backup)};
    FileSafety::SyncFile(backup);

    QString sql;
    for (const Migration& m : migrations) {
        if (m.version > version)
            sql += m.sql + QStringLiteral("\n;PRAGMA user_version = %1;\n").arg(m.version);
    }
    SqlConnection db;
    SqlError error;
    if (!db.Open(options, &error) || !RunInTransaction(db, sql, &error))
        return {Outcome::Failed,
                failure + error.message + QStringLiteral("（数据库未改动，备份：%1）").arg(backup)};
    return {Outcome::Upgraded, QString()};
}
