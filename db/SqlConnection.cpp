#include "db/SqlConnection.h"

#include "db/PgBackend.h"
#include "db/SchemaCatalogue.h"
#include "db/SqliteBackend.h"

namespace {

std::unique_ptr<SqlBackend> MakeBackend(DatabaseKind kind) {
    if (kind == DatabaseKind::PostgreSQL)
        return std::make_unique<PgBackend>();
    return std::make_unique<SqliteBackend>();
}

SqlError NotOpen() {
    return SqlError::Other(QStringLiteral("数据库未连接"));
}

} // namespace

SqlConnection::SqlConnection() = default;

SqlConnection::~SqlConnection() {
    Close();
}

SqlConnection::SqlConnection(SqlConnection&& other) noexcept
    : m_options(other.m_options), m_backend(std::move(other.m_backend)) {}

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        Close();
        m_options = other.m_options;
        m_backend = std::move(other.m_backend);
    }
    return *this;
}

bool SqlConnection::Open(const Options& options, SqlError* error) {
    Close();
    m_options = options;
    m_backend = MakeBackend(options.kind);
    if (m_backend->Open(options, error))
        return true;
    m_backend.reset();
    return false;
}

void SqlConnection::Close() {
    if (m_backend)
        m_backend->Close();
    m_backend.reset();
}

bool SqlConnection::IsOpen() const {
    return m_backend && m_backend->IsOpen();
}

bool SqlConnection::IsUsable() {
    return m_backend && m_backend->IsUsable();
}

bool SqlConnection::Execute(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error,
                            const QVariantMap& named) {
    if (!m_backend) {
        if (changes)
            *changes = 0;
        if (error)
            *error = NotOpen();
        return false;
    }
    return m_backend->Run(sql, params, named, nullptr, changes, error);
}

bool SqlConnection::ExecuteRepeated(const QString& sql, const SqlParams& params, qint64* changes,
                                    SqlError* error) {
    if (!m_backend)
        return Execute(sql, params, changes, error);
    return m_backend->RunRepeated(sql, params, changes, error);
}

bool SqlConnection::Query(const QString& sql, const SqlParams& params, ResultSet* result, SqlError* error) {
    return Query(sql, params, result, nullptr, error);
}

bool SqlConnection::Query(const QString& sql, const SqlParams& params, ResultSet* result, qint64* changes,
                          SqlError* error) {
    ResultSet local;
    ResultSet* target = result ? result : &local;
    if (!m_backend) {
        target->Close();
        if (changes)
            *changes = 0;
        if (error)
            *error = NotOpen();
        return false;
    }
    return m_backend->Run(sql, params, {}, target, changes, error);
}

QString SqlConnection::QueryValue(const QString& sql, SqlError* error) {
    ResultSet rs;
    if (!Query(sql, {}, &rs, error))
        return QString();
    return rs.Text(0, 0);
}

qint64 SqlConnection::LastInsertRowId() const {
    return m_backend ? m_backend->LastInsertRowId() : 0;
}

bool SqlConnection::TableNames(QStringList* names, SqlError* error) {
    ResultSet rows;
    if (!Query(Dialect().TableNamesSql(), {}, &rows, error))
        return false;
    names->clear();
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const QString name = rows.Text(r, 0);
        const SchemaTranslator::Table* known = SchemaCatalogue::Program().Find(name);
        names->append(known ? known->name : name);
    }
    return true;
}

bool SqlConnection::Columns(const QString& table, QList<ColumnInfo>* columns, SqlError* error) {
    ResultSet rows;
    SqlParams params;
    const QString sql = Dialect().ColumnsSql(table, &params);
    if (!Query(sql, params, &rows, error))
        return false;
    columns->clear();
    const int nameField = rows.FieldIndex(QStringLiteral("name"));
    const int typeField = rows.FieldIndex(QStringLiteral("type"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        ColumnInfo column;
        column.name = rows.Text(r, nameField);
        const QString type = rows.Text(r, typeField);
        if (Dialect().IsServer()) {
            column.kind = SchemaTranslator::KindOfServerType(type);
            const QString declared = SchemaCatalogue::Program().ColumnSpelling(table, column.name);
            if (!declared.isEmpty())
                column.name = declared;
        } else {
            column.kind = SchemaTranslator::KindOfDeclaredType(type);
        }
        columns->append(column);
    }
    return true;
}

void SqlConnection::SetConsoleGuard(bool on) {
    if (m_backend)
        m_backend->SetConsoleGuard(on);
}

QStringList SqlConnection::ChangedSettings() {
    return m_backend ? m_backend->ChangedSettings() : QStringList();
}

bool SqlConnection::InTransaction() const {
    return m_backend && m_backend->InTransaction();
}

qint64 SqlConnection::TotalChanges() const {
    return m_backend ? m_backend->TotalChanges() : 0;
}

sqlite3* SqlConnection::Handle() const {
    return m_backend ? m_backend->SqliteHandle() : nullptr;
}

QString SqlConnection::CipherVersion() {
    return SqliteBackend::CipherVersion();
}

QString SqlConnection::LibraryVersion() {
    return SqliteBackend::LibraryVersion();
}
