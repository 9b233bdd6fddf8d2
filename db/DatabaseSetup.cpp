/*
 * Creates the program's database, either as an encrypted or plain file or as tables on a
 * PostgreSQL server, and brings older ones up to the newest migration. The embedded schema script
 * and the numbered migration scripts feed both kinds; for the server they first pass through
 * SchemaTranslator. A new file is built under a temporary name and linked into place, while server
 * work runs in one transaction that begins with an advisory lock. Upgrades compare the recorded
 * schema version with the last migration and apply what is newer. The shared connection of
 * DatabaseSession is closed before an upgrade changes anything, so that it opens again on the new
 * schema.
 */
#include "db/DatabaseSetup.h"

#include "db/DatabaseSession.h"
#include "db/FileSafety.h"
#include "db/PasswordHash.h"
#include "db/SchemaCatalogue.h"
#include "db/SchemaTranslator.h"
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

// A resource that cannot be opened reads as empty text, which the schema readers below treat as a
// missing schema.
QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Runs sql inside one transaction on db; rolls back on failure.
bool RunInTransaction(SqlConnection& db, const QString& sql, SqlError* error) {
    // sql may hold many statements. When BEGIN itself fails there is nothing to roll back, so the
    // function returns at once; a failed COMMIT does go through the rollback. The rollback reports
    // into its own SqlError, so the caller still sees the first failure and not a later one.
    qint64 changes = 0;
    if (!db.Execute(db.Dialect().BeginWrite(), {}, &changes, error))
        return false;
    if (db.Execute(sql, {}, &changes, error) && db.Execute(QStringLiteral("COMMIT"), {}, &changes, error))
        return true;
    SqlError ignored;
    db.Execute(QStringLiteral("ROLLBACK"), {}, &changes, &ignored);
    return false;
}

// The super administrator, who logs in without a password until one is set.
bool AddSuperAdministrator(SqlConnection& db, const QString& emptyPasswordHash, SqlError* error) {
    // The values are bound, not written into the text, so the same statement serves both the file
    // and the server. The row gets its id from the database.
    qint64 changes = 0;
    return db.Execute(
        QStringLiteral("INSERT INTO tb_User (RealName, Password, Power, Status) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("超级管理员"), emptyPasswordHash, QStringLiteral("超级管理员"),
         QStringLiteral("有效")},
        &changes, error);
}

// Any number, as long as it is the program's own: the transaction-scoped lock two setups or upgrades of one
// server database take, so that the second waits for the first and then sees what it did.
constexpr qint64 kSetupLock = 0x7265636470; // "recdp"

// Has to run inside an open transaction: the server frees this lock at COMMIT or ROLLBACK, so
// outside one it would be gone as soon as the select ended. A second caller blocks here until the
// first one's transaction ends.
bool TakeSetupLock(SqlConnection& db, SqlError* error) {
    ResultSet rows;
    return db.Query(QStringLiteral("select pg_advisory_xact_lock(?)"), {kSetupLock}, &rows, error);
}

// Drops its own error on purpose: callers report the failure that led here, and their SqlError
// must still hold it afterwards.
void RollBack(SqlConnection& db) {
    SqlError ignored;
    qint64 none = 0;
    db.Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
}

// The schema version a server database records; -1 with the reason in error when it cannot be read.
int ServerVersion(SqlConnection& db, SqlError* error) {
    // Text that is not a number, or no text, becomes 0, which is below every numbered migration;
    // only a query error gives -1.
    const QString version = db.QueryValue(db.Dialect().SchemaVersionSql(), error);
    if (error->IsSet())
        return -1;
    return version.toInt();
}

// An exclusive hold on a folder for as long as it lives, so that two setups of the same folder cannot run
// at once. The hold goes with the process, also when it is killed.
class FolderHold {
public:
    // LOCK_NB makes a second setup refuse instead of wait. Only EWOULDBLOCK counts as taken: on a
    // file system without flock the setup goes on. O_CLOEXEC keeps a child program from inheriting
    // the descriptor and with it the hold.
    explicit FolderHold(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // A folder that cannot be opened is left to the steps that follow, which say why.
        m_taken = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ~FolderHold() {
        // Closing the descriptor is what releases the lock; it is -1 when the folder could not be
        // opened.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time and end the hold while the other object
    // still counts on it.
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    // True when another process holds the folder.
    bool Taken() const { return m_taken; }

private:
    int m_fd = -1;
    bool m_taken = false;
};

} // namespace

// The order comes from sorting the file names as text, so the numbers need leading zeros: 0009_
// sorts before 0010_, but 9_ would sort after 10_. SchemaVersion and both upgrades take the last
// entry as the newest. "0003_x.sql" yields version 3; a name without digits and an underscore in
// front is skipped.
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

// Without migrations the plain schema counts as version 1, the same number UpgradeDatabase gives a
// file that has the receipt table but no version.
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
    // Computed before anything is created, so a failure here leaves nothing to clean up.
    const QString adminHash = PasswordHash::Hash(QString());
    if (adminHash.isEmpty())
        return failure + QStringLiteral("无法生成密码摘要");

    // Build the file under another name and give it its real name only when it is complete.
    const QString partial = options.path + QStringLiteral(".new");
    // A killed run can leave both files. An old journal beside the new file would be taken by
    // SQLite for an interrupted transaction and played back into it.
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
    // The key settings stay those of the final file; only the name and the permission to create
    // differ.
    SqlConnection::Options create = options;
    create.path = partial;
    create.create = true;
    {
        SqlConnection db;
        SqlError error;
        // The schema script already contains what the migrations add, so the file is stamped with
        // the newest version and no migration runs on it later. The administrator is added after
        // that transaction has committed; if this fails, the whole partial file is removed, so no
        // database without an administrator gets the real name.
        const bool ok =
            db.Open(create, &error) &&
            RunInTransaction(db, schema + QStringLiteral("\nPRAGMA user_version = %1;").arg(SchemaVersion()),
                             &error) &&
            AddSuperAdministrator(db, adminHash, &error);
        // Closed before the file is synced, linked or removed, so that SQLite has finished with it
        // and its journal.
        db.Close();
        if (!ok) {
            QFile::remove(partial);
            QFile::remove(partial + QStringLiteral("-journal"));
            return failure + error.message;
        }
    }
    // A file the disk did not take whole never gets the real name.
    if (!FileSafety::SyncFile(partial)) {
        // The reason is read first, because removing the file may overwrite errno.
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
    // After link() both names lead to the same file; removing the temporary one leaves the data
    // under the real name.
    QFile::remove(partial);
    // Makes the new name itself last through a power cut. The database is complete and in place by
    // now, so the result does not change the success reported.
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
    // The settings must be loaded before this, since the new file is encrypted with the key they
    // give.
    const SqlConnection::Options options = DatabaseSession::FileOptions();
    // Two setups started at once: the first makes the database, the second refuses.
    const FolderHold hold(QFileInfo(options.path).absolutePath());
    // The hold lives until this function returns and so covers CreateDatabase, which begins by
    // deleting the ".new" file: without it a second setup could delete the one the first is still
    // filling.
    if (hold.Taken())
        return {false, QStringLiteral("另一个程序正在创建数据库，未做任何改动：%1").arg(options.path)};
    // exists() follows links and says no for a link whose target is gone; isSymLink() catches that
    // case, so a dangling link is refused too.
    if (QFileInfo::exists(options.path) || QFileInfo(options.path).isSymLink())
        return {false, QStringLiteral("数据库文件已存在，未做任何改动：%1").arg(options.path)};
    const QString error = CreateDatabase(options);
    if (!error.isEmpty())
        return {false, error};
    return {true, QStringLiteral("已创建数据库：%1").arg(options.path)};
}

QStringList DatabaseSetup::ServerSchemaStatements(bool initialRows, QString* error) {
    const QString schema = ReadResource(QStringLiteral(":/sql/schema.sql"));
    if (schema.isEmpty()) {
        *error = QStringLiteral("程序缺少数据库结构文件");
        return {};
    }
    const SchemaTranslator::Translation translation = SchemaTranslator::ToServer(schema);
    if (!translation.ok) {
        *error = translation.error;
        return {};
    }
    QStringList statements = SchemaTranslator::VersionTableStatements();
    for (const QString& statement : translation.statements) {
        // The first word decides whether a statement is data or structure: "INSERT INTO ..." is
        // left out when initialRows is false, "CREATE TABLE ..." stays.
        const QString first = statement.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
        const bool row = first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") ||
                         first == QLatin1String("DELETE");
        if (initialRows || !row)
            statements << statement;
    }
    statements << SqlDialect::For(DatabaseKind::PostgreSQL).SetSchemaVersionSql(SchemaVersion());
    return statements;
}

// Stops at the first table that fails. Names the catalogue lists but cannot find a definition for
// are passed over.
bool DatabaseSetup::AlignServerIdentities(SqlConnection& db, SqlError* error) {
    for (const QString& name : SchemaCatalogue::Program().SchemaTableNames()) {
        const SchemaTranslator::Table* table = SchemaCatalogue::Program().Find(name);
        if (table && !AlignServerIdentity(db, *table, error))
            return false;
    }
    return true;
}

bool DatabaseSetup::AlignServerIdentity(SqlConnection& db, const SchemaTranslator::Table& table,
                                        SqlError* error) {
    // A table without a row-id column has no sequence to move.
    const QString key = table.KeyColumn();
    if (key.isEmpty())
        return true;
    // The sequence behind the identity is found by the table's name (folded as an unquoted name is) and the
    // column's name as the server keeps it.
    ResultSet rows;
    // With false as the third argument the next insert gets exactly the value set: a largest id of
    // 8 sets 9 and the next row is 9; an empty table sets 1. Names in the select cannot be bound
    // and are put into the text, while pg_get_serial_sequence takes them as ordinary text values.
    // The server does not undo setval on a rollback.
    const QString sql =
        QStringLiteral("select setval(pg_get_serial_sequence(?, ?), coalesce(max(%1), 0) + 1, "
                       "false) from %2")
            .arg(key, table.name);
    return db.Query(sql, {table.name, key.toLower()}, &rows, error);
}

// On success the transaction is left open with the lock held, and the caller has to end it with
// COMMIT or a rollback. The lock comes before the look at the tables: the other way round, two
// setups could both find the database empty.
DatabaseSetup::InitResult DatabaseSetup::BeginServerSetup(SqlConnection& db) {
    const QString failure = QStringLiteral("建立数据库失败：");
    SqlError error;
    qint64 changes = 0;
    if (!db.Execute(db.Dialect().BeginWrite(), {}, &changes, &error) || !TakeSetupLock(db, &error)) {
        RollBack(db);
        return {false, failure + error.message};
    }
    QStringList present;
    if (!ProgramTablesPresent(db, &present, &error)) {
        RollBack(db);
        return {false, failure + error.message};
    }
    if (!present.isEmpty()) {
        RollBack(db);
        return {false, QStringLiteral("数据库服务器上的数据库 %1 已有本程序的数据表（%2），未做任何改动")
                           .arg(db.OpenedWith().server.Text(), present.join(QStringLiteral("、")))};
    }
    return {true, QString()};
}

bool DatabaseSetup::ProgramTablesPresent(SqlConnection& db, QStringList* present, SqlError* error) {
    QStringList tables;
    if (!db.TableNames(&tables, error))
        return false;
    present->clear();
    // The comparison ignores case because the server folds unquoted names to lower case. The list
    // gets the catalogue's spelling, which UpgradeServer relies on when it looks for the version
    // table by its exact name.
    for (const QString& name : SchemaCatalogue::Program().SchemaTableNames()) {
        if (tables.contains(name, Qt::CaseInsensitive))
            present->append(name);
    }
    return true;
}

DatabaseSetup::InitResult DatabaseSetup::InitServer(const SqlConnection::Options& options) {
    const QString where = options.server.Text();
    const QString failure = QStringLiteral("建立数据库失败：");
    QString problem;
    // The statements and the hash are prepared before connecting, so a problem with either is
    // reported without touching the server.
    const QStringList statements = ServerSchemaStatements(true, &problem);
    if (statements.isEmpty())
        return {false, failure + problem};
    const QString adminHash = PasswordHash::Hash(QString());
    if (adminHash.isEmpty())
        return {false, failure + QStringLiteral("无法生成密码摘要")};

    SqlConnection db;
    SqlError error;
    if (!db.Open(options, &error))
        return {false, failure + error.message};
    if (const InitResult begun = BeginServerSetup(db); !begun.ok)
        return begun;
    qint64 changes = 0;
    for (const QString& statement : statements) {
        if (!db.Execute(statement, {}, &changes, &error)) {
            RollBack(db);
            return {false, failure + error.message};
        }
    }
    // The identities are aligned after the last insert, so that the largest ids include the
    // administrator's row. Until COMMIT succeeds, other connections see none of the tables.
    if (!AddSuperAdministrator(db, adminHash, &error) || !AlignServerIdentities(db, &error) ||
        !db.Execute(QStringLiteral("COMMIT"), {}, &changes, &error)) {
        RollBack(db);
        return {false, failure + error.message};
    }
    return {true, QStringLiteral("已在数据库服务器上建立本程序的数据表：%1").arg(where)};
}

namespace {

DatabaseSetup::UpgradeResult UpgradeServer(const SqlConnection::Options& options,
                                           const QList<DatabaseSetup::Migration>& migrations) {
    using Outcome = DatabaseSetup::UpgradeResult::Outcome;
    const QString failure = QStringLiteral("升级数据库失败：");
    const int target = migrations.isEmpty() ? 1 : migrations.last().version;
    SqlConnection db;
    SqlError error;
    if (!db.Open(options, &error))
        return {Outcome::NotRead, error.message};
    QStringList present;
    if (!DatabaseSetup::ProgramTablesPresent(db, &present, &error))
        return {Outcome::NotRead, error.message};
    // No program table at all means a server not set up yet, and the message names the command to
    // run; some tables but no version table means a database of something else.
    if (!present.contains(SchemaTranslator::VersionTable()))
        return {Outcome::NotRead,
                present.isEmpty()
                    ? QStringLiteral("数据库服务器上的数据库 %1 还没有本程序的数据表：请先运行 receiptdesk "
                                     "--init-server")
                          .arg(options.server.Text())
                    : QStringLiteral("这不是本程序的数据库：%1").arg(options.server.Text())};
    int version = ServerVersion(db, &error);
    if (version < 0)
        return {Outcome::NotRead, error.message};
    // This first reading takes no lock, so a start with nothing to upgrade does not wait for
    // another workstation.
    if (version >= target)
        return {Outcome::UpToDate, QString()};

    // The shared connection may hold statements prepared on the tables as they were.
    DatabaseSession::CloseConnection();
    qint64 changes = 0;
    // reason may refer to error.message; it survives the rollback because RollBack writes into an
    // SqlError of its own.
    const auto failed = [&](const QString& reason) {
        RollBack(db);
        return DatabaseSetup::UpgradeResult{Outcome::Failed,
                                            failure + reason + QStringLiteral("（数据库未改动）")};
    };
    if (!db.Execute(db.Dialect().BeginWrite(), {}, &changes, &error) || !TakeSetupLock(db, &error))
        return failed(error.message);
    // Another workstation may have done it while this one waited for the lock.
    version = ServerVersion(db, &error);
    if (version < 0)
        return failed(error.message);
    // version keeps the value read under the lock and is not raised in the loop; the result below
    // depends on that. With target 5, a reading of 3 runs migrations 4 and 5 and gives Upgraded.
    // If another workstation was first, the reading is 5, nothing runs, an empty transaction is
    // committed and the result is UpToDate.
    for (const DatabaseSetup::Migration& m : migrations) {
        if (m.version <= version)
            continue;
        const SchemaTranslator::Translation translation = SchemaTranslator::ToServer(m.sql);
        if (!translation.ok)
            return failed(translation.error);
        // The version is written after each migration's own statements but in the same
        // transaction, so the number and the tables change together or not at all.
        for (const QString& statement :
             translation.statements + QStringList{db.Dialect().SetSchemaVersionSql(m.version)}) {
            if (!db.Execute(statement, {}, &changes, &error))
                return failed(error.message);
        }
        SchemaCatalogue::Program().Add(translation);
    }
    if (!db.Execute(QStringLiteral("COMMIT"), {}, &changes, &error))
        return failed(error.message);
    return {version >= target ? Outcome::UpToDate : Outcome::Upgraded, QString()};
}

} // namespace

DatabaseSetup::UpgradeResult DatabaseSetup::UpgradeDatabase(const SqlConnection::Options& options,
                                                            const QList<Migration>& migrations) {
    using Outcome = UpgradeResult::Outcome;
    if (options.kind == DatabaseKind::PostgreSQL)
        return UpgradeServer(options, migrations);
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
        // SQLite reads this number from the file's header and gives 0 when it was not set. Open
        // may succeed on a file that this first reading then shows to be unreadable, hence the
        // second check.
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
    // A file newer than the migrations given, say version 7 with target 5, also ends here and is
    // not touched.
    if (version >= target)
        return {Outcome::UpToDate, QString()};

    // Closed before the copy: QFile::copy opens and closes the file in this process, and closing
    // any descriptor of a file drops the process's POSIX locks on it, those of an open connection
    // included.
    DatabaseSession::CloseConnection();
    const QString backup = FileSafety::FreeBackupPath(options.path, QStringLiteral("v%1.").arg(version));
    // Without a copy no upgrade is tried. The copy stays in place afterwards, whether the upgrade
    // succeeds or fails.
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
