#include "support/TestDatabase.h"

#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/SqlConnection.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Runs one statement on the test server's maintenance database (postgres); empty text or the reason.
QString OnMaintenanceDatabase(const QString& statement) {
    const std::optional<ServerAddress> server = TestServer(QStringLiteral("postgres"));
    if (!server)
        return QStringLiteral("no test server");
    SqlConnection::Options options;
    options.kind = DatabaseKind::PostgreSQL;
    options.server = *server;
    SqlConnection db;
    SqlError error;
    qint64 changes = 0;
    if (!db.Open(options, &error) || !db.Execute(statement, {}, &changes, &error))
        return error.message;
    return QString();
}

} // namespace

DatabaseKind TestKind() {
    DatabaseKind kind = DatabaseKind::SQLite;
    KindFromText(qEnvironmentVariable("RECEIPTDESK_TEST_KIND"), &kind);
    return kind;
}

bool TestOnServer() {
    return TestKind() == DatabaseKind::PostgreSQL;
}

std::optional<ServerAddress> TestServer(const QString& database) {
    const QStringList parts = qEnvironmentVariable("RECEIPTDESK_TEST_PG").split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    return ServerAddress{parts[0], parts[1].toInt(), database, parts[2]};
}

TestDatabase::TestDatabase(Setup setup) {
    DatabaseSession::CloseConnection();
    DatabaseSession::SetKind(DatabaseKind::SQLite);
    DatabaseSession::SetCipherKeyFlag(false);
    DatabaseSession::SetKey(QStringLiteral("Zq4rT8mW2nLx6"));
    if (!TestOnServer()) {
        const DatabaseSetup::InitResult result = DatabaseSetup::InitDataFolder();
        if (!result.ok)
            m_error = result.message;
        return;
    }
    // A name of its own: the process and how many databases it made before.
    static int made = 0;
    const QString name = QStringLiteral("receiptdesk_test_%1_%2").arg(::getpid()).arg(++made);
    const std::optional<ServerAddress> server = TestServer(name);
    if (!server) {
        const QString missing = QStringLiteral("no test database server (RECEIPTDESK_TEST_PG=host:port:role; "
                                               "scripts/pg-test-cluster.sh start)");
        if (qEnvironmentVariableIsSet("RECEIPTDESK_TEST_PG_REQUIRED"))
            m_error = missing;
        else
            m_skip = missing;
        return;
    }
    const QString created = OnMaintenanceDatabase(
        QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
    if (!created.isEmpty()) {
        m_error = QStringLiteral("CREATE DATABASE %1: %2").arg(name, created);
        return;
    }
    m_server = server;
    const bool written =
        WriteSetting(Setting::DBKind, KindText(DatabaseKind::PostgreSQL)) &&
        WriteSetting(Setting::PgHost, server->host) && WriteSetting(Setting::PgPort, server->port) &&
        WriteSetting(Setting::PgDatabase, server->database) && WriteSetting(Setting::PgUser, server->user);
    if (!written) {
        m_error = QStringLiteral("the settings file of the test folder could not be written");
        return;
    }
    // The workstation's own part of the program folder: templates and grid layouts stay local files.
    QDir folder(Path());
    folder.mkpath(QStringLiteral("Data/Template"));
    folder.mkpath(QStringLiteral("Data/Grid"));
    DatabaseSession::LoadSettings();
    if (setup == Setup::Empty)
        return;
    const DatabaseSetup::InitResult result = DatabaseSetup::InitServer(DatabaseSession::ServerOptions());
    if (!result.ok)
        m_error = result.message;
}

TestDatabase::~TestDatabase() {
    DatabaseSession::CloseConnection();
    if (m_server) {
        // The next test starts on the file unless it says otherwise (a test database made meanwhile keeps
        // the session).
        if (DatabaseSession::Kind() == DatabaseKind::PostgreSQL && DatabaseSession::Server() == *m_server)
            DatabaseSession::SetKind(DatabaseKind::SQLite);
        const QString dropped = OnMaintenanceDatabase(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_server->database));
        if (!dropped.isEmpty())
            qWarning("DROP DATABASE %s: %s", qPrintable(m_server->database), qPrintable(dropped));
    }
}

QString TestDatabase::DatabasePath() const {
    return DataPath(QStringLiteral("Data/Data.dll"));
}

bool InsertRows(const QString& table, const QStringList& columns, const QList<SqlParams>& rows) {
    // Well below the parameters one statement may hold on either kind.
    const qsizetype perStatement = std::max<qsizetype>(1, 900 / std::max<qsizetype>(1, columns.size()));
    const QString row = QLatin1Char('(') + Placeholders(int(columns.size())) + QLatin1Char(')');
    for (qsizetype from = 0; from < rows.size(); from += perStatement) {
        const qsizetype count = std::min(perStatement, rows.size() - from);
        QStringList values;
        SqlParams params;
        for (qsizetype i = from; i < from + count; ++i) {
            values << row;
            params << rows[i];
        }
        if (!ExecSQL(QStringLiteral("insert into %1 (%2) values %3")
                         .arg(table, columns.join(QStringLiteral(", ")), values.join(QLatin1Char(','))),
                     params))
            return false;
    }
    return true;
}

QString StoredInterfaceText(const QString& column, int id) {
    ResultSet rs;
    if (!GetQuery(rs, QStringLiteral("select %1 from tb_Translate where id = ?").arg(column), {id}) ||
        rs.RecordCount() == 0)
        return QStringLiteral("(failed)");
    return rs.Text(0, 0);
}

QByteArray FileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
