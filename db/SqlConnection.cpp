#include "db/SqlConnection.h"

#ifndef SQLITE_HAS_CODEC
#error "SQLITE_HAS_CODEC must be defined so that the SQLCipher key functions are declared"
#endif
// SQLCipher's header, by its full name: the plain SQLite header in /usr/include must never be used.
#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

#include <optional>
#include <stdexcept>

namespace {

struct StatementGuard {
    sqlite3_stmt* stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

void Bind(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

int ConsoleAuthorizer(void*, int action, const char* first, const char* second, const char*, const char*) {
    const auto named = [](const char* text, std::initializer_list<const char*> names) {
        if (!text)
            return false;
        const QByteArray lower = QByteArray(text).toLower();
        for (const char* name : names) {
            if (lower == name)
                return true;
        }
        return false;
    };
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        if (named(first,
                  {"key", "rekey", "hexkey", "hexrekey", "kdf_iter", "cipher", "cipher_page_size",
                   "cipher_use_hmac", "cipher_migrate", "cipher_default_kdf_iter", "cipher_default_page_size",
                   "cipher_default_use_hmac", "cipher_hmac_pgno", "cipher_hmac_salt_mask", "fast_kdf_iter"}))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (named(second, {"load_extension", "sqlcipher_export"}))
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

SqlError FromConnection(sqlite3* db) {
    return SqlError::FromSqlite(sqlite3_errcode(db), sqlite3_errmsg(db));
}

} // namespace

SqlError SqlError::FromSqlite(int code, const char* sqliteMessage) {
    const QString raw = QString::fromUtf8(sqliteMessage ? sqliteMessage : sqlite3_errstr(code));
    QString explained;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        explained = QStringLiteral("数据库正被另一个程序使用，请稍后再试");
        break;
    case SQLITE_NOTADB:
        explained = QStringLiteral("无法读取数据库文件：密钥不对，或文件已损坏");
        break;
    case SQLITE_CORRUPT:
        explained = QStringLiteral("数据库文件已损坏");
        break;
    case SQLITE_CANTOPEN:
        explained = QStringLiteral("无法打开数据库文件");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        explained = QStringLiteral("数据库文件不可写入");
        break;
    case SQLITE_FULL:
        explained = QStringLiteral("磁盘已满，无法写入数据库");
        break;
    case SQLITE_IOERR:
        explained = QStringLiteral("读写数据库文件时出错");
        break;
    default:
        return {code, raw};
    }
    return {code, explained + QStringLiteral("（") + raw + QStringLiteral("）")};
}

SqlConnection::~SqlConnection() {
    Close();
}

SqlConnection::SqlConnection(SqlConnection&& other) noexcept : m_db(other.m_db), m_options(other.m_options) {
    other.m_db = nullptr;
}

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        Close();
        m_db = other.m_db;
        m_options = other.m_options;
        other.m_db = nullptr;
    }
    return *this;
}

void SqlConnection::Close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqlConnection::Open(const Options& options, SqlError* error) {
    Close();
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    const QFileInfo info(options.path);
    if (!options.create || info.exists()) {
        if (!info.exists()) {
            err = {SQLITE_CANTOPEN, QStringLiteral("找不到数据库文件：%1").arg(options.path)};
            return false;
        }
        if (!info.isFile()) {
            err = {SQLITE_CANTOPEN, QStringLiteral("数据库路径不是一个文件：%1").arg(options.path)};
            return false;
        }
        if (info.size() == 0) {
            // SQLite would take an empty file for a new, empty database.
            err = {SQLITE_CORRUPT, QStringLiteral("数据库文件已损坏（文件长度为 0）：%1").arg(options.path)};
            return false;
        }
    }

    sqlite3* db = nullptr;
    // A connection is only ever used by one thread at a time, so it goes without SQLite's connection mutex,
    // which would cost a lock and an unlock on every sqlite3_column_* call of a fetch.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(options.path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        err = db ? FromConnection(db) : SqlError::FromSqlite(rc, nullptr);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    m_options = options;
    sqlite3_busy_timeout(db, options.busyTimeoutMs);

    if (options.useKey) {
        rc = sqlite3_key(db, options.key.constData(), static_cast<int>(options.key.size()));
        if (rc != SQLITE_OK) {
            err = FromConnection(db);
            Close();
            return false;
        }
    }
    // The cipher page size must be set before the first page is read; the key is proved by reading the
    // schema, since SQLCipher only notices a wrong key when it decrypts the first page.
    const QString setup = options.useKey ? QStringLiteral("PRAGMA cipher_page_size = 4096;") : QString();
    qint64 changes = 0;
    if (!Execute(setup + QStringLiteral("SELECT count(*) FROM sqlite_master;"), {}, &changes, &err) ||
        !Execute(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; "
                                "PRAGMA foreign_keys = ON;"),
                 {}, &changes, &err)) {
        Close();
        return false;
    }
    return true;
}

bool SqlConnection::Execute(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error,
                            const QVariantMap& named) {
    return Run(sql, params, named, nullptr, changes, error);
}

bool SqlConnection::Query(const QString& sql, const SqlParams& params, ResultSet* result, SqlError* error) {
    ResultSet local;
    return Run(sql, params, {}, result ? result : &local, nullptr, error);
}

bool SqlConnection::Query(const QString& sql, const SqlParams& params, ResultSet* result, qint64* changes,
                          SqlError* error) {
    ResultSet local;
    return Run(sql, params, {}, result ? result : &local, changes, error);
}

QString SqlConnection::QueryValue(const QString& sql, SqlError* error) {
    ResultSet rs;
    if (!Query(sql, {}, &rs, error))
        return QString();
    return rs.Text(0, 0);
}

bool SqlConnection::Run(const QString& sql, const SqlParams& params, const QVariantMap& named,
                        ResultSet* result, qint64* changes, SqlError* error) {
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    if (changes)
        *changes = 0;
    if (result)
        result->Close();
    if (!m_db) {
        err = SqlError::Other(QStringLiteral("数据库未连接"));
        return false;
    }

    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* const end = tail + utf8.size();
    const int changesBefore = sqlite3_total_changes(m_db);
    qsizetype nextParam = 0;

    while (tail < end) {
        StatementGuard guard;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &guard.stmt, &next);
        if (rc != SQLITE_OK) {
            err = FromConnection(m_db);
            return false;
        }
        tail = next;
        if (!guard.stmt)
            continue; // only blanks or a comment were left

        const int paramCount = sqlite3_bind_parameter_count(guard.stmt);
        for (int i = 1; i <= paramCount; ++i) {
            const char* name = sqlite3_bind_parameter_name(guard.stmt, i);
            if (name && name[0] != '?' && !named.isEmpty()) {
                const auto it = named.constFind(QString::fromUtf8(name + 1));
                if (it != named.constEnd()) {
                    Bind(guard.stmt, i, *it);
                    continue;
                }
            }
            if (nextParam < params.size())
                Bind(guard.stmt, i, params[nextParam++]);
            else {
                err = SqlError::Other(QStringLiteral("语句中的参数多于给出的值"));
                return false;
            }
        }

        const int columns = sqlite3_column_count(guard.stmt);
        const bool keepRows = result && columns > 0;
        try {
            std::optional<ResultSetBuilder> builder;
            if (keepRows) {
                QStringList names;
                names.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    names.append(QString::fromUtf8(sqlite3_column_name(guard.stmt, c)));
                builder.emplace(*result, names);
            }
            while ((rc = sqlite3_step(guard.stmt)) == SQLITE_ROW) {
                if (!builder)
                    continue;
                builder->BeginRow();
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(guard.stmt, c)) {
                    case SQLITE_INTEGER:
                        builder->AddInteger(sqlite3_column_int64(guard.stmt, c));
                        break;
                    case SQLITE_FLOAT:
                        builder->AddReal(sqlite3_column_double(guard.stmt, c));
                        break;
                    case SQLITE_TEXT: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(guard.stmt, c));
                        builder->AddText(text, sqlite3_column_bytes(guard.stmt, c));
                        break;
                    }
                    case SQLITE_BLOB: {
                        const void* blob = sqlite3_column_blob(guard.stmt, c);
                        builder->AddBlob(blob, sqlite3_column_bytes(guard.stmt, c));
                        break;
                    }
                    default:
                        builder->AddNull();
                        break;
                    }
                }
                builder->EndRow();
            }
            if (rc != SQLITE_DONE) {
                err = FromConnection(m_db);
                if (result)
                    result->Close();
                return false;
            }
            if (builder)
                builder->Finish();
        } catch (const std::exception& e) {
            err = SqlError::Other(
                QStringLiteral("查询结果过大，无法读入内存（%1）").arg(QString::fromUtf8(e.what())));
            if (result)
                result->Close();
            return false;
        }
    }
    if (nextParam < params.size()) {
        err = SqlError::Other(QStringLiteral("给出的值多于语句中的参数"));
        return false;
    }
    if (changes)
        *changes = sqlite3_total_changes(m_db) - changesBefore;
    return true;
}

void SqlConnection::SetConsoleGuard(bool on) {
    if (m_db)
        sqlite3_set_authorizer(m_db, on ? ConsoleAuthorizer : nullptr, nullptr);
}

bool SqlConnection::InTransaction() const {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqlConnection::LastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

QString SqlConnection::CipherVersion() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return QString();
    }
    QString version;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA cipher_version;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return version;
}

QString SqlConnection::LibraryVersion() {
    return QString::fromUtf8(sqlite3_libversion());
}
