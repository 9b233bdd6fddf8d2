/*
 * Runs SQL on one SQLCipher database through the SQLite C interface and turns its failures into
 * messages for the user. Open checks the file, applies the key, proves it by a read and then fixes
 * the connection settings. Execute and both Query forms pass through Run, which prepares, binds
 * and steps the statements of a text one after another, while ExecuteRepeated keeps a prepared
 * statement per text to skip that preparation. The console guard hooks an authorizer into the same
 * handle and leaves its refusals in a member that Run reads when a prepare fails. Kept statements
 * belong to the handle, so they move with it and are finalized before it closes.
 */
#include "db/SqlConnection.h"

#ifndef SQLITE_HAS_CODEC
#error "SQLITE_HAS_CODEC must be defined so that the SQLCipher key functions are declared"
#endif
// SQLCipher's header, by its full name: the plain SQLite header in /usr/include must never be used.
#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// Finalizes its statement however the enclosing block is left: by return, continue or an exception
// out of the row loop. Finalizing a null statement does nothing, so a piece holding only blanks
// needs no special case.
struct StatementGuard {
    sqlite3_stmt* stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// Chooses the SQLite storage class from the QVariant's type; index counts from 1, as SQLite's
// parameters do. The results of the bind calls are not passed on.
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
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, which it must, as
        // this local is gone before the statement is stepped. constData() is not null even for an
        // empty array, so an empty value is bound as a zero-length blob and not as NULL.
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Types without a case of their own, dates among them, are stored as whatever toString()
        // gives. An empty string is bound as empty text, not as NULL.
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

// Compares without regard to case by lowering only text, so the names passed in must be lower case
// themselves. A null text matches nothing.
bool IsOneOf(const char* text, std::initializer_list<const char*> names) {
    if (!text)
        return false;
    const QByteArray lower = QByteArray(text).toLower();
    for (const char* name : names) {
        if (lower == name)
            return true;
    }
    return false;
}

// What the console may ask by PRAGMA: only questions. These take an object name or a limit as their
// argument ("PRAGMA table_info(tb_User)", "PRAGMA integrity_check(10)") and change nothing with it.
bool IsLookUpPragma(const char* name) {
    return IsOneOf(name, {"table_info", "index_list", "index_info", "index_xinfo", "foreign_key_list",
                          "foreign_key_check", "integrity_check", "quick_check"});
}
// These read a setting or a figure when they stand alone; with a value they would change it.
bool IsReadablePragma(const char* name) {
    return IsOneOf(name,
                   {"user_version", "schema_version", "page_count", "page_size", "freelist_count", "encoding",
                    "database_list", "collation_list", "compile_options", "cipher_version", "journal_mode",
                    "synchronous", "foreign_keys", "query_only", "locking_mode", "busy_timeout"});
}

// The developer console's statements are compiled with this authorizer: a PRAGMA must be one of the
// questions above (its name and whether a value follows come from SQLite's own parser, whatever the case,
// blanks, comments or schema prefix of the text), no file is attached or detached, and no function reaches
// past the database.
bool ConsoleAllows(int action, const char* first, const char* second) {
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return false;
    case SQLITE_PRAGMA:
        return IsLookUpPragma(first) || (IsReadablePragma(first) && !second);
    case SQLITE_FUNCTION:
        return !IsOneOf(second, {"load_extension", "sqlcipher_export", "fts3_tokenizer"});
    default:
        return true;
    }
}

// refused (a bool) notes that a statement was refused, so that the failure can be told as such.
int ConsoleAuthorizer(void* refused, int action, const char* first, const char* second, const char*,
                      const char*) {
    if (ConsoleAllows(action, first, second))
        return SQLITE_OK;
    *static_cast<bool*>(refused) = true;
    // SQLITE_DENY makes the whole prepare fail, so a refused statement is not run even in part.
    return SQLITE_DENY;
}

// The words of one statement's text, upper-cased, skipping blanks, comments and quoted text.
QList<QByteArray> Words(const char* sql) {
    QList<QByteArray> words;
    const char* p = sql;
    while (*p) {
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else if (*p == '\'' || *p == '"' || *p == '`' || *p == '[') {
            // A doubled quote needs no care here: 'it''s' is read as two quoted runs side by side,
            // and both are skipped.
            const char close = *p == '[' ? ']' : *p;
            ++p;
            while (*p && *p != close)
                ++p;
            if (*p)
                ++p;
        } else if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
            const char* begin = p;
            while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
                ++p;
            words.append(QByteArray(begin, p - begin).toUpper());
        } else {
            ++p;
        }
    }
    return words;
}

// "VACUUM INTO 'file'" writes the whole database to any file and asks the authorizer nothing.
bool WritesACopy(sqlite3_stmt* stmt) {
    // sqlite3_sql gives the text of this one statement, so words of its neighbours in the same
    // input do not count. Because Words drops quoted text, a file or schema name in quotes that
    // contains INTO does not match either.
    const QList<QByteArray> words = Words(sqlite3_sql(stmt));
    return !words.isEmpty() && words.first() == "VACUUM" && words.contains("INTO");
}

// The settings every connection of the program runs with (set in SqlConnection::Open); the console must
// leave them so.
struct ConnectionSetting {
    const char* pragma;
    const char* value;
};
constexpr ConnectionSetting kOwnSettings[] = {
    {"journal_mode", "delete"}, {"synchronous", "2"},       {"foreign_keys", "1"},
    {"query_only", "0"},        {"locking_mode", "normal"}, {"writable_schema", "0"},
};

// Reads the connection's latest error, so it has to be called before another call on the same
// handle replaces the code and message.
SqlError FromConnection(sqlite3* db) {
    return SqlError::FromSqlite(sqlite3_errcode(db), sqlite3_errmsg(db));
}

} // namespace

// Tells whether the failure lies in the values given, such as a broken constraint, a too large
// value or a wrong type. A unique violation may come as the extended code 2067: 2067 & 0xff is 19,
// which is SQLITE_CONSTRAINT.
bool SqlError::RefusesValues() const {
    if (code == kNothingWritten)
        return true;
    // SQLite's primary result code in the low byte (the extended codes carry it there too).
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
        // A negative code is no SQLite result but can share a low byte with one: -237 & 0xff is
        // also 19. The sign keeps the two apart.
        return code > 0;
    default:
        return false;
    }
}

// The case is chosen by the primary code in the low byte, but the error keeps the full code for
// callers. SQLite's own message follows the explanation in brackets; with no message given, the
// library's general text for the code stands in. Codes without an explanation here carry the raw
// message alone.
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
        // Also what a change says when the folder refuses the journal beside the file.
        explained =
            QStringLiteral("无法打开数据库文件，或无法在它所在的文件夹中写入日志文件（请检查文件和文件夹"
                           "是否允许写入）");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        explained = QStringLiteral("数据库文件不可写入");
        break;
    case SQLITE_FULL:
        explained = QStringLiteral("磁盘已满，无法写入数据库");
        break;
    case SQLITE_AUTH:
        explained = QStringLiteral("开发者控制台不执行这条语句：PRAGMA 只能用于查询（如 table_info、"
                                   "integrity_check），不能附加、分离或导出数据库，不能改动密钥、加密或连接"
                                   "设置，也不能载入扩展");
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

// Takes over the handle together with the statements prepared on it. Exchanging the hash leaves
// other with none, so its destructor neither finalizes these statements nor closes the handle.
SqlConnection::SqlConnection(SqlConnection&& other) noexcept
    : m_db(other.m_db), m_options(other.m_options), m_consoleGuard(other.m_consoleGuard),
      m_repeated(std::exchange(other.m_repeated, {})) {
    other.m_db = nullptr;
    other.m_consoleGuard = false;
    SetConsoleGuard(m_consoleGuard); // the authorizer notes refusals in this object now
}

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        // Whatever this object held must be released before its members are overwritten, or the
        // old handle and its statements could no longer be reached.
        Close();
        m_db = other.m_db;
        m_options = other.m_options;
        m_consoleGuard = other.m_consoleGuard;
        m_repeated = std::exchange(other.m_repeated, {});
        other.m_db = nullptr;
        other.m_consoleGuard = false;
        SetConsoleGuard(m_consoleGuard);
    }
    return *this;
}

void SqlConnection::Close() {
    m_consoleGuard = false;
    // The statements go first: sqlite3_close_v2 with statements still alive only marks the
    // connection for closing and keeps it until the last one is finalized.
    for (sqlite3_stmt* stmt : std::as_const(m_repeated))
        sqlite3_finalize(stmt);
    m_repeated.clear();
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
    // The file checks are skipped only when the file may be created and does not exist yet. With
    // create set, an existing path must still be a regular file that is not empty.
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

    if (options.useKey && options.key.isEmpty()) {
        // SQLCipher refuses an empty key without saying why ("not an error").
        err =
            SqlError::Other(QStringLiteral("数据库密钥为空：设置文件（Data/Config.ini）中的 DBKey 没有内容，"
                                           "无法打开加密的数据库"));
        return false;
    }

    sqlite3* db = nullptr;
    // A connection is only ever used by one thread at a time, so it goes without SQLite's connection mutex,
    // which would cost a lock and an unlock on every sqlite3_column_* call of a fetch.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(options.path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite usually still hands back a handle that holds the message and must be
        // closed. The error is read first, because closing frees it; db is null only if no handle
        // could be allocated.
        err = db ? FromConnection(db) : SqlError::FromSqlite(rc, nullptr);
        sqlite3_close_v2(db);
        return false;
    }
    // From here on the handle belongs to the object: Execute needs m_db, and a later failure is
    // cleaned up by Close.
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
    QString settings;
    for (const ConnectionSetting& setting : kOwnSettings)
        settings += QStringLiteral("PRAGMA %1 = %2;")
                        .arg(QLatin1String(setting.pragma), QLatin1String(setting.value));
    qint64 changes = 0;
    // The schema is read before the settings are applied, so a wrong key shows up at this read. If
    // either step fails the connection is closed again, and a half-configured one is not left
    // behind.
    if (!Execute(setup + QStringLiteral("SELECT count(*) FROM sqlite_master;"), {}, &changes, &err) ||
        !Execute(settings, {}, &changes, &err)) {
        Close();
        return false;
    }
    return true;
}

bool SqlConnection::Execute(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error,
                            const QVariantMap& named) {
    return Run(sql, params, named, nullptr, changes, error);
}

bool SqlConnection::ExecuteRepeated(const QString& sql, const SqlParams& params, qint64* changes,
                                    SqlError* error) {
    // Without a connection, Run reports the error. With the guard on, the statement must go
    // through Run too, because the check for VACUUM INTO is made there.
    if (!m_db || m_consoleGuard)
        return Execute(sql, params, changes, error);
    // The exact text is the key: two texts that differ in one blank are prepared and kept
    // separately. Entries stay until Close, so values belong in params and not in the text.
    sqlite3_stmt* stmt = m_repeated.value(sql);
    if (!stmt) {
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        // A closing ";" or trailing blanks still count as one statement, since the trimmed tail is
        // then empty. Anything else after it, even a comment, sends the text to Execute.
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK ||
            !stmt || !QByteArray(tail).trimmed().isEmpty()) {
            // Not one statement that prepares: run as any other, which reports what is wrong.
            sqlite3_finalize(stmt);
            return Execute(sql, params, changes, error);
        }
        m_repeated.insert(sql, stmt);
    }
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    if (changes)
        *changes = 0;
    const int paramCount = sqlite3_bind_parameter_count(stmt);
    // The counts must match exactly, and this is known before anything is bound or run. Named
    // parameters are filled by position here as well.
    if (paramCount != params.size()) {
        err = SqlError::Other(paramCount > params.size() ? QStringLiteral("语句中的参数多于给出的值")
                                                         : QStringLiteral("给出的值多于语句中的参数"));
        return false;
    }
    for (int i = 1; i <= paramCount; ++i)
        Bind(stmt, i, params[i - 1]);
    const int changesBefore = sqlite3_total_changes(m_db);
    // Starting from SQLITE_ROW makes the loop step at least once. Rows are stepped over, because
    // the statement is complete only at SQLITE_DONE.
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        err = FromConnection(m_db);
    else if (changes)
        *changes = sqlite3_total_changes(m_db) - changesBefore;
    // Reset at once, so that the kept statement holds no lock and no value between calls.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

bool SqlConnection::Query(const QString& sql, const SqlParams& params, ResultSet* result, SqlError* error) {
    // Stands in when the caller passes no result, so that Run always has a set to fill; its rows
    // are dropped on return.
    ResultSet local;
    return Run(sql, params, {}, result ? result : &local, nullptr, error);
}

bool SqlConnection::Query(const QString& sql, const SqlParams& params, ResultSet* result, qint64* changes,
                          SqlError* error) {
    ResultSet local;
    return Run(sql, params, {}, result ? result : &local, changes, error);
}

// An empty string can mean a failure, no row or an empty value; only error tells a failure from
// the others.
QString SqlConnection::QueryValue(const QString& sql, SqlError* error) {
    ResultSet rs;
    if (!Query(sql, {}, &rs, error))
        return QString();
    return rs.Text(0, 0);
}

// Each statement is prepared only after the one before it has run, so "CREATE TABLE t(a); INSERT
// INTO t VALUES(1)" finds its table. No transaction is opened here: when a later statement fails,
// what the earlier ones did stays, unless the caller has begun a transaction and rolls it back.
bool SqlConnection::Run(const QString& sql, const SqlParams& params, const QVariantMap& named,
                        ResultSet* result, qint64* changes, SqlError* error) {
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    if (changes)
        *changes = 0;
    // Emptied before anything can fail, so rows of an earlier query are not mistaken for an answer
    // to this one.
    if (result)
        result->Close();
    if (!m_db) {
        err = SqlError::Other(QStringLiteral("数据库未连接"));
        return false;
    }

    // tail, next and end point into this array, so it has to live unchanged until the loop is
    // over.
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* const end = tail + utf8.size();
    const int changesBefore = sqlite3_total_changes(m_db);
    // Counts across all statements of the text. With "INSERT INTO t VALUES(?,?); DELETE FROM u
    // WHERE a=?" and three values it goes from 0 to 2 and then to 3.
    qsizetype nextParam = 0;

    while (tail < end) {
        StatementGuard guard;
        const char* next = nullptr;
        // Cleared before each prepare, so that a refusal noted for an earlier statement does not
        // colour this one's error.
        m_consoleRefused = false;
        int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &guard.stmt, &next);
        if (rc != SQLITE_OK) {
            // A refused function call fails as a plain error; it is told as the refusal it is.
            err = m_consoleRefused ? SqlError::FromSqlite(SQLITE_AUTH, sqlite3_errmsg(m_db))
                                   : FromConnection(m_db);
            return false;
        }
        tail = next;
        if (!guard.stmt)
            continue; // only blanks or a comment were left
        // The check needs the prepared statement for its text, and comes before the first step, so
        // no file has been written yet.
        if (m_consoleGuard && WritesACopy(guard.stmt)) {
            err = SqlError::FromSqlite(SQLITE_AUTH, nullptr);
            return false;
        }

        // This is the highest parameter number, not the count of places: a statement with only
        // "?3" gives 3 and uses up three values, while ":a" written twice gives 1.
        const int paramCount = sqlite3_bind_parameter_count(guard.stmt);
        for (int i = 1; i <= paramCount; ++i) {
            const char* name = sqlite3_bind_parameter_name(guard.stmt, i);
            // A plain "?" has no name and "?NNN" has one starting with "?"; both take the next
            // value of params. A name found in named uses up none of params, while a name missing
            // there falls back to the next one by position.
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
        // A statement without columns leaves result alone, so "SELECT ...; UPDATE ..." still hands
        // back the rows of the SELECT. The test is on columns and not on the verb, so an INSERT
        // with RETURNING yields rows too.
        const bool keepRows = result && columns > 0;
        // Collecting rows can throw, for example when memory runs out. The exception ends here as
        // an ordinary SqlError, and the guard finalizes the statement.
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
                // Rows nobody wants are still stepped through, so that the statement runs to its
                // end.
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
                        // The text is asked for before its length: this call may convert the value
                        // to UTF-8, and sqlite3_column_bytes then gives the length of the
                        // converted form.
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(guard.stmt, c));
                        builder->AddText(text, sqlite3_column_bytes(guard.stmt, c));
                        break;
                    }
                    case SQLITE_BLOB: {
                        // For a zero-length blob SQLite returns a null pointer, with a size of 0.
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
            // An error may come after some rows were read, for instance on a damaged page. The
            // partial result is thrown away, so a caller does not take it for the whole answer.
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
    // How many values the text needs is known only after its last statement was prepared, so this
    // error comes when all statements have already run.
    if (nextParam < params.size()) {
        err = SqlError::Other(QStringLiteral("给出的值多于语句中的参数"));
        return false;
    }
    // The difference of two running totals covers every statement of the text, with rows changed
    // by triggers: a total of 10 before and 13 after gives 3.
    if (changes)
        *changes = sqlite3_total_changes(m_db) - changesBefore;
    return true;
}

void SqlConnection::SetConsoleGuard(bool on) {
    // The guard cannot be on without a connection. SQLite keeps the address of m_consoleRefused,
    // which is why moving the object has to call this again for the new address; a null authorizer
    // removes the check.
    m_consoleGuard = on && m_db;
    if (m_db)
        sqlite3_set_authorizer(m_db, on ? ConsoleAuthorizer : nullptr, on ? &m_consoleRefused : nullptr);
}

QStringList SqlConnection::ChangedSettings() {
    QStringList changed;
    if (!m_db)
        return changed;
    for (const ConnectionSetting& setting : kOwnSettings) {
        SqlError error;
        const QString value = QueryValue(QStringLiteral("PRAGMA ") + QLatin1String(setting.pragma), &error);
        // A setting that cannot be read counts as changed. Case is ignored in the comparison.
        if (error.IsSet() || value.compare(QLatin1String(setting.value), Qt::CaseInsensitive) != 0)
            changed << QLatin1String(setting.pragma);
    }
    SqlError error;
    // Checked apart from the others because its expected value comes from the options given to
    // Open and not from the fixed table.
    if (QueryValue(QStringLiteral("PRAGMA busy_timeout"), &error).toInt() != m_options.busyTimeoutMs)
        changed << QStringLiteral("busy_timeout");
    return changed;
}

bool SqlConnection::InTransaction() const {
    // Autocommit is off between BEGIN and COMMIT or ROLLBACK. SQLite is asked each time because it
    // may end a transaction by itself after some errors, such as a full disk.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqlConnection::LastInsertRowId() const {
    // Gives 0 without a connection, and also when no row has been inserted on it yet.
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

qint64 SqlConnection::TotalChanges() const {
    return m_db ? sqlite3_total_changes(m_db) : 0;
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
