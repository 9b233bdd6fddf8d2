/*
 * Runs SQL written for SQLite on a PostgreSQL server through libpq. Run splits a text into
 * translated statements, feeds each its parameters and passes it to RunStatement, which goes
 * through RunGuarded (console refusals, savepoints) to Exec (the libpq call and the reading of
 * rows); RunRepeated takes the same path with a prepared statement. All calls share one
 * connection, and the flags for savepoints and broken transactions describe its present session,
 * so Close resets them together. After a break inside a transaction, statements are answered
 * locally until the caller ends that transaction.
 */
#include "db/PgBackend.h"

#include "db/ParameterFeed.h"
#include "db/SchemaCatalogue.h"
#include "db/SchemaTranslator.h"
#include "db/SqlLexer.h"

#include <libpq-fe.h>

#include <QLocale>

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// Type oids of the server's built-in types (they never change).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

constexpr int kCantOpen = 14; // SQLITE_CANTOPEN
constexpr int kAuth = 23;     // SQLITE_AUTH

// The savepoint each statement inside a transaction runs under. The one of the statement before is released
// in the same round trip that sets the next (a transaction's end releases the last), so that a statement
// costs one exchange with the server more, not two.
const char* const kSavepoint = "SAVEPOINT receiptdesk_statement";
const char* const kNextSavepoint = "RELEASE SAVEPOINT receiptdesk_statement; SAVEPOINT receiptdesk_statement";
const char* const kRollbackTo = "ROLLBACK TO SAVEPOINT receiptdesk_statement";

// How the text of a cell is turned into a value. The kind is chosen once per column from its type
// oid and then used for each row.
enum class CellKind { Integer, Boolean, Real, Numeric, Blob, Text };

CellKind KindOf(Oid type) {
    switch (type) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        return CellKind::Integer;
    case kBool:
        return CellKind::Boolean;
    case kFloat4:
    case kFloat8:
        return CellKind::Real;
    case kNumeric:
        return CellKind::Numeric;
    case kBytea:
        return CellKind::Blob;
    default:
        // Types without a case of their own, such as dates, come back as the text the server
        // sends.
        return CellKind::Text;
    }
}

// Takes the text only when all of it is a number within 64 bits: "12" gives 12, while "12.5",
// "9223372036854775808" and an empty text give nothing. Exec relies on this to tell whole numerics
// from the others.
std::optional<qint64> ParseInteger(const char* text, int size) {
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(text, text + size, value);
    if (ec != std::errc() || end != text + size)
        return std::nullopt;
    return value;
}

// std::from_chars ignores the locale, so the decimal point is a dot on every machine. Text that is
// no number leaves 0.
double ParseReal(const char* text, int size) {
    double value = 0;
    std::from_chars(text, text + size, value);
    return value;
}

// Clears the result when its scope ends, on early returns too. PQclear accepts the null result
// that libpq gives when memory runs out. The guard owns the result, so it must not be cleared
// elsewhere or copied into a second guard.
struct ResultGuard {
    PGresult* result = nullptr;
    ~ResultGuard() { PQclear(result); }
};

// The words that begin or end a transaction or a savepoint: such a statement runs as it is, never under a
// savepoint of its own.
bool IsTransactionControl(const QByteArray& firstWord) {
    // PREPARE covers PREPARE TRANSACTION, which takes the transaction off the connection; a plain
    // PREPARE of a statement is left without a savepoint as well.
    return firstWord == "BEGIN" || firstWord == "START" || firstWord == "COMMIT" || firstWord == "END" ||
           firstWord == "ROLLBACK" || firstWord == "ABORT" || firstWord == "SAVEPOINT" ||
           firstWord == "RELEASE" || firstWord == "PREPARE";
}

// A value as the server takes it: text (the server reads it as the type the statement needs there), or the
// bytes of a blob as binary bytea.
struct BoundValue {
    QByteArray bytes;
    bool null = false;
    bool binary = false;
};

BoundValue Bound(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {{}, true, false};
    switch (value.typeId()) {
    case QMetaType::Bool:
        // The server reads "1" and "0" as a number or as a boolean, whichever the place needs.
        return {value.toBool() ? "1" : "0"};
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return {QByteArray::number(value.toLongLong())};
    // For example, the unsigned 18446744073709551615 is bound as -1.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        // As SQLite binds them: the 64 bits taken as a signed integer.
        return {QByteArray::number(value.toLongLong())};
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (std::isnan(v))
            return {{}, true, false}; // SQLite stores a NaN as NULL
        if (std::isinf(v))
            return {v > 0 ? "Infinity" : "-Infinity"};
        // The shortest text that reads back as the same double.
        return {QByteArray::number(v, 'g', QLocale::FloatingPointShortest)};
    }
    case QMetaType::QByteArray:
        return {value.toByteArray(), false, true};
    default:
        // Other types go as the text QVariant makes of them, which is empty for a type it cannot
        // convert.
        return {value.toString().toUtf8()};
    }
}

// The messages of libpq end in a line break and may span several lines; simplified() makes one
// line of them, so that they fit inside the program's own sentences.
QString ServerMessage(const PGconn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn)).simplified();
}

// Functions that reach the server's files, other sessions or its settings.
bool IsRefusedFunction(const QString& folded) {
    static const QStringList names = {QStringLiteral("pg_read_file"),
                                      QStringLiteral("pg_read_binary_file"),
                                      QStringLiteral("pg_ls_dir"),
                                      QStringLiteral("pg_stat_file"),
                                      QStringLiteral("lo_import"),
                                      QStringLiteral("lo_export"),
                                      QStringLiteral("set_config"),
                                      QStringLiteral("pg_terminate_backend"),
                                      QStringLiteral("pg_cancel_backend"),
                                      QStringLiteral("pg_reload_conf"),
                                      QStringLiteral("pg_rotate_logfile"),
                                      QStringLiteral("pg_file_write"),
                                      QStringLiteral("dblink"),
                                      QStringLiteral("dblink_exec"),
                                      QStringLiteral("pg_logdir_ls"),
                                      QStringLiteral("pg_promote")};
    // The comparison is exact, so the name must come in already folded to lower case.
    return names.contains(folded);
}

} // namespace

PgBackend::~PgBackend() {
    Close();
}

// Also the first step of Open, so it must work without a connection. What is tied to the session
// goes with it: prepared statements exist only on the connection that made them, and a savepoint
// flag left set would make the next session release a savepoint it never had.
void PgBackend::Close() {
    // The console guard falls with the connection and is off after each Open until it is set
    // again.
    m_consoleGuard = false;
    m_repeated.clear();
    m_translated.clear();
    m_settings.clear();
    m_lastInsertId = 0;
    m_totalChanges = 0;
    m_ended = false;
    m_savepointTransaction.clear();
    m_statementSavepoint = false;
    m_brokenInTransaction = false;
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

// Leaves the object closed on each failure: m_conn is set only after the connection and the
// encoding check have passed, and is closed again if the settings cannot be read. The previous
// connection is gone even when the new one fails.
bool PgBackend::Open(const ConnectionOptions& options, SqlError* error) {
    Close();
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    const ServerAddress& server = options.server;
    const QByteArray host = server.host.toUtf8();
    const QByteArray port = QByteArray::number(server.port);
    const QByteArray database = server.database.toUtf8();
    const QByteArray user = server.user.toUtf8();
    // libpq takes a timeout of 0 as no limit at all, so at least 1 second is passed.
    const QByteArray timeout = QByteArray::number(std::max(1, options.connectTimeoutSeconds));
    // A lock held by another workstation is waited for as long as the file waits for one.
    const QByteArray settings = "-c lock_timeout=" + QByteArray::number(std::max(0, options.busyTimeoutMs)) +
                                " -c standard_conforming_strings=on";
    // Keep-alives and a limit on unanswered data: a pulled network cable ends a call after about half a
    // minute instead of never.
    const char* keywords[] = {"host",
                              "port",
                              "dbname",
                              "user",
                              "connect_timeout",
                              "options",
                              "client_encoding",
                              "application_name",
                              "keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "password",
                              nullptr};
    // Each value stands at the index of its keyword, and both arrays end in a null, so an entry
    // added to one needs its partner in the other. libpq skips a keyword whose value is null and
    // falls back on its own default; for the password that means the password file.
    const char* values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.constData(),
                            database.isEmpty() ? nullptr : database.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            timeout.constData(),
                            settings.constData(),
                            "UTF8",
                            "receiptdesk",
                            "1",
                            "30",
                            "10",
                            "3",
                            "30000",
                            options.password.isEmpty() ? nullptr : options.password.constData(),
                            nullptr};
    // expand_dbname = 0: the database setting is a name, never read as a connection string of its own.
    PGconn* conn = PQconnectdbParams(keywords, values, 0);
    if (!conn) {
        err = {kCantOpen, QStringLiteral("无法连接数据库服务器 %1：内存不足").arg(server.Text())};
        return false;
    }
    // A failed attempt still returns an object. It holds the reason, so the message is read before
    // PQfinish frees it.
    if (PQstatus(conn) != CONNECTION_OK) {
        QString reason = ServerMessage(conn);
        if (reason.contains(QLatin1String("password")))
            reason += QStringLiteral("。密码放在口令文件中：环境变量 PGPASSFILE 所指的文件，或用户主目录下的 "
                                     ".pgpass（每行 主机:端口:数据库:用户:密码，只许本人读写）");
        err = {kCantOpen, QStringLiteral("无法连接数据库服务器 %1（%2）").arg(server.Text(), reason)};
        PQfinish(conn);
        return false;
    }
    // Notices (such as "…, skipping") are the server's remarks, not failures: they are not printed. What
    // comes this way while no statement runs is the server ending the session (FATAL: a restart, an
    // administrator): the connection is noted as one that can serve no more.
    PQsetNoticeReceiver(
        conn,
        [](void* self, const PGresult* notice) {
            // The unlocalised severity is compared because the ordinary field is translated into
            // the server's language. The receiver holds a bare pointer to this object, which
            // therefore must stay at its address while the connection lives.
            const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
            if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
                static_cast<PgBackend*>(self)->m_ended = true;
        },
        this);
    // The encoding of the database itself is asked for, not client_encoding: the latter was set to
    // UTF8 above and only makes the server convert, which cannot store characters the database's
    // own encoding lacks.
    const QString encoding = QString::fromUtf8(PQparameterStatus(conn, "server_encoding"));
    if (encoding != QLatin1String("UTF8")) {
        err = {kCantOpen,
               QStringLiteral("数据库服务器上的数据库 %1 不是 UTF8 编码（而是 %2），存不下中文：请用 "
                              "ENCODING 'UTF8' 新建数据库")
                   .arg(server.Text(), encoding)};
        PQfinish(conn);
        return false;
    }
    m_conn = conn;
    m_options = options;
    // The settings at the start are what ChangedSettings later compares with. A successful query
    // gives five values, so an empty list means failure; the message is taken before Close frees
    // the connection.
    m_settings = CurrentSettings();
    if (m_settings.isEmpty()) {
        err = SqlError::Other(QStringLiteral("无法读取数据库服务器的连接设置：%1").arg(ServerMessage(conn)));
        Close();
        return false;
    }
    return true;
}

bool PgBackend::IsUsable() {
    // Kept until the transaction is ended, so that none of its statements reaches a new connection.
    if (m_brokenInTransaction)
        return true;
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return true; // a transaction must end on the connection it began on; a break shows in its next call
    // A server that ends the session (a restart) says so on the socket before it closes it: reading what is
    // there finds it without sending anything.
    if (!PQconsumeInput(m_conn))
        return false;
    while (PGnotify* notify = PQnotifies(m_conn)) // also hands what came to the notice receiver
        PQfreemem(notify);
    // The status is asked once more because reading from the socket may have found the connection
    // closed.
    return !m_ended && PQstatus(m_conn) == CONNECTION_OK;
}

bool PgBackend::InTransaction() const {
    if (!m_conn)
        return false;
    // A broken connection reports an unknown transaction state, which the test below would take
    // for none, although the caller still has to end its transaction.
    if (m_brokenInTransaction)
        return true;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    // A transaction in which a statement failed (PQTRANS_INERROR) counts too: it refuses further
    // work but stays open until it is rolled back.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// Translations are kept by the exact text. The reference points into m_translated, so it is good
// only until the next call of this method or of Close: an insertion can move the entries or empty
// the cache.
const QList<ServerStatement>& PgBackend::Translated(const QString& sql) {
    const auto found = m_translated.constFind(sql);
    if (found != m_translated.constEnd())
        return *found;
    // The cache is emptied whole once it holds more than 512 texts; a text that comes again is
    // simply translated anew.
    if (m_translated.size() > 512)
        m_translated.clear();
    QList<ServerStatement> statements;
    for (ServerStatement& statement : ServerStatements::Translate(sql)) {
        const bool definesTable = (statement.firstWord == "CREATE" && statement.secondWord == "TABLE") ||
                                  (statement.firstWord == "ALTER" && statement.secondWord == "TABLE");
        if (definesTable && statement.parameters.isEmpty()) {
            // A table written in SQLite's words gets the server's types as the schema does; a statement the
            // translator does not know goes to the server as written.
            const SchemaTranslator::Translation translation =
                SchemaTranslator::ToServer(QString::fromUtf8(statement.original));
            // One statement must take the place of one, so a translation into several is not used
            // here and the statement stays as written.
            if (translation.ok && translation.statements.size() == 1) {
                // The catalogue is where INSERTs below look for the table's key column and Exec
                // for the spelling of its columns, so a table defined at run time is made known
                // there.
                SchemaCatalogue::Program().Add(translation);
                ServerStatement translated =
                    ServerStatements::Translate(translation.statements.first()).first();
                // The console's refusal quotes the original, which should be the text as typed and
                // not its translation.
                translated.original = statement.original;
                statements.append(std::move(translated));
                continue;
            }
        }
        // The last inserted id, which SQLite keeps by itself, has to be asked for here with
        // RETURNING. An INSERT with a RETURNING of its own is left alone, since its rows belong to
        // the caller.
        if (statement.firstWord == "INSERT" && !statement.returning && !statement.insertTable.isEmpty()) {
            const SchemaTranslator::Table* table = SchemaCatalogue::Program().Find(statement.insertTable);
            const QString key = table ? table->KeyColumn() : QString();
            if (!key.isEmpty()) {
                // The clause starts on a new line so that a "--" comment ending the text cannot
                // swallow it.
                statement.text += "\nRETURNING " + SqlLexer::Folded(key.toUtf8());
                // Tells Exec that the rows are the added keys: it reads the id from them and hands
                // none to the caller.
                statement.answersKey = true;
            }
        }
        statements.append(std::move(statement));
    }
    return *m_translated.insert(sql, statements);
}

// Judges by the leading words and by the names listed in the statement's spellings, whatever part
// they play. It is consulted only while m_consoleGuard is set, so the program's own statements do
// not pass through it.
bool PgBackend::Refused(const ServerStatement& statement, SqlError* error) const {
    const QByteArray& first = statement.firstWord;
    bool refused = first == "COPY" || first == "LOAD" || first == "SET" || first == "RESET" ||
                   first == "DO" || first == "CALL" || (first == "ALTER" && statement.secondWord == "SYSTEM");
    if (!refused && (first == "CREATE" || first == "DROP")) {
        // The word may stand anywhere among the names, as in CREATE OR REPLACE FUNCTION, where it
        // is not the second word.
        for (const char* what : {"extension", "function", "procedure", "language"})
            refused = refused || statement.spellings.contains(QLatin1String(what));
    }
    // The keys are compared, not the values: a key is the folded name, a value the way the
    // statement writes it.
    for (auto it = statement.spellings.cbegin(); !refused && it != statement.spellings.cend(); ++it)
        refused = IsRefusedFunction(it.key());
    if (refused && error)
        *error = {kAuth, QStringLiteral(
                             "开发者控制台不执行这条语句：不能改动连接设置（SET、RESET），不能读写服务器上"
                             "的文件（COPY、pg_read_file、lo_import 等），不能载入扩展或定义函数，"
                             "也不能影响其他连接（%1 …）")
                             .arg(QString::fromUtf8(statement.original.left(60)))};
    return refused;
}

// For commands without values or rows. PQexec takes several commands in one text, which lets
// kNextSavepoint release and set in a single round trip; the result checked is that of the last
// command carried out, or of the one that failed.
bool PgBackend::Simple(const char* sql, SqlError* error) {
    ResultGuard guard{PQexec(m_conn, sql)};
    if (guard.result && PQresultStatus(guard.result) == PGRES_COMMAND_OK)
        return true;
    if (error)
        *error = ErrorOf(guard.result);
    return false;
}

// The general wording for a break. Inside a transaction RunStatement can replace it with one that
// says what became of the changes.
SqlError PgBackend::Lost() const {
    return {
        SqlError::kConnectionLost,
        QStringLiteral("与数据库服务器的连接已断开，请检查网络和服务器后再试，下一次操作会重新连接（%1：%2）")
            .arg(m_options.server.Text(), ServerMessage(m_conn))};
}

// Goes by the statement's words and the remembered savepoint name alone, so it can still answer
// when the connection is broken and cannot be asked.
bool PgBackend::EndsTransaction(const ServerStatement& statement) const {
    const QByteArray& first = statement.firstWord;
    if (first == "COMMIT" || first == "END" || first == "ABORT")
        return true;
    if (first == "ROLLBACK")
        return statement.secondWord != "TO"; // ROLLBACK TO a savepoint goes on in the transaction
    // The name is the second word in "RELEASE a" and the third in "RELEASE SAVEPOINT a". Only the
    // savepoint that opened the transaction ends it; releasing another one goes on inside.
    if (first == "RELEASE" && !m_savepointTransaction.isEmpty())
        return (statement.secondWord == "SAVEPOINT" ? statement.thirdWord : statement.secondWord) ==
               m_savepointTransaction;
    return false;
}

// Stands in for the server after a break inside a transaction: nothing is sent. A ROLLBACK
// succeeds, since the server has dropped the changes already, while a COMMIT fails. Both clear the
// flags, after which IsUsable can report the broken connection. Other statements fail and leave
// the flags set, so the rest of the caller's transaction cannot slip into a new session as
// separate changes.
bool PgBackend::RunAfterBreak(const QString& sql, SqlError* error) {
    for (const ServerStatement& statement : Translated(sql)) {
        const QByteArray& first = statement.firstWord;
        const bool undoes = first == "ROLLBACK" || first == "ABORT";
        if (EndsTransaction(statement)) {
            m_brokenInTransaction = false;
            m_savepointTransaction.clear();
            m_statementSavepoint = false;
            if (undoes)
                return true;
            *error = LostTransaction();
            return false;
        }
        // A ROLLBACK TO a savepoint has nothing left to undo and passes, but the lost transaction
        // remains open for the caller.
        if (!undoes) {
            *error = LostTransaction();
            return false;
        }
    }
    return true;
}

SqlError PgBackend::LostTransaction() const {
    return {
        SqlError::kConnectionLost,
        QStringLiteral("与数据库服务器的连接已断开，这次的改动没有保存（数据库服务器已撤销），下一次操作会"
                       "重新连接（%1：%2）")
            .arg(m_options.server.Text(), ServerMessage(m_conn))};
}

// Must be called before the next command on the connection, because without a usable result the
// words come from the connection's latest message.
SqlError PgBackend::ErrorOf(const PGresult* result) const {
    if (!m_conn)
        return SqlError::Other(QStringLiteral("数据库未连接"));
    // A break is recognised before the result is looked at: whatever the result says, the caller
    // must get the connection-lost code that RunStatement tests for.
    if (PQstatus(m_conn) == CONNECTION_BAD)
        return Lost();
    // A null result, as when libpq runs out of memory, has no fields to read. The state is then
    // passed on empty and the words are those of the connection.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    QString words = primary ? QString::fromUtf8(primary) : ServerMessage(m_conn);
    if (detail)
        words += QStringLiteral("：") + QString::fromUtf8(detail);
    return SqlError::FromServer(QString::fromLatin1(state ? state : ""), words);
}

// Sends one statement and reads its answer, leaving transactions to RunGuarded and RunStatement.
// The values travel apart from the text, so none has to be quoted. Both result and changes may be
// null, and changes is added to, not set, so that a text of several statements gets their sum.
bool PgBackend::Exec(const ServerStatement& statement, const QByteArray* prepared, const SqlParams& values,
                     ResultSet* result, qint64* changes, SqlError* error) {
    const int count = int(values.size());
    const auto n = static_cast<std::size_t>(count);
    // Owns the bytes that the pointers below refer to and must therefore live until the libpq call
    // has returned.
    std::vector<BoundValue> bound;
    bound.reserve(n);
    std::vector<const char*> pointers(n);
    std::vector<int> lengths(n);
    std::vector<int> formats(n);
    std::vector<Oid> types(n);
    for (int i = 0; i < count; ++i) {
        bound.push_back(Bound(values[i]));
        const BoundValue& value = bound.back();
        // A null pointer is what makes the value NULL. An empty text still has a pointer, to its
        // closing zero byte, and so arrives as an empty text.
        pointers[std::size_t(i)] = value.null ? nullptr : value.bytes.constData();
        // libpq uses the length of binary values only, which is how a blob may contain zero bytes;
        // text is read up to its closing zero.
        lengths[std::size_t(i)] = int(value.bytes.size());
        formats[std::size_t(i)] = value.binary ? 1 : 0;
        // Type 0 leaves the server to work out the type from the statement. A blob names its type,
        // since its raw bytes can be read only as bytea.
        types[std::size_t(i)] = value.binary ? kBytea : 0;
    }
    ResultGuard guard;
    // The types of a prepared statement were settled by PQprepare, so none are passed with it. The
    // closing 0 in both calls asks for the answer as text, on which the parsing of cells below
    // depends.
    if (prepared)
        guard.result = PQexecPrepared(m_conn, prepared->constData(), count, pointers.data(), lengths.data(),
                                      formats.data(), 0);
    else
        guard.result = PQexecParams(m_conn, statement.text.constData(), count, types.data(), pointers.data(),
                                    lengths.data(), formats.data(), 0);
    const PGresult* res = guard.result;
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
        // The program never copies through a connection; a COPY typed in is ended at once.
        PQputCopyEnd(m_conn, "not taken");
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        if (error)
            *error = SqlError::Other(QStringLiteral("不支持 COPY 语句"));
        return false;
    }
    // An empty statement, such as a lone comment, gives PGRES_EMPTY_QUERY and counts as a success
    // without changes.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        if (error)
            *error = ErrorOf(res);
        return false;
    }
    // The command tag says what the server did, for example "UPDATE 3". libpq declares this call
    // with a pointer that is not const, hence the cast.
    const QByteArray tag = PQcmdStatus(const_cast<PGresult*>(res));
    if ((statement.firstWord == "COMMIT" || statement.firstWord == "END") && tag == "ROLLBACK") {
        // The server ends a transaction in which a statement failed unguarded with a rollback, and says
        // so only in the tag: no success is reported for it.
        if (error)
            *error = SqlError::Other(
                QStringLiteral("事务中有语句失败，数据库服务器撤销了整个事务，什么也没有保存"));
        return false;
    }
    qint64 changed = 0;
    // The tag is tested first because PQcmdTuples gives a number for a SELECT as well, the rows
    // read, which must not count as changes. "INSERT 0 3" counts as 3.
    if (tag.startsWith("INSERT") || tag.startsWith("UPDATE") || tag.startsWith("DELETE") ||
        tag.startsWith("MERGE"))
        changed = QByteArray(PQcmdTuples(const_cast<PGresult*>(res))).toLongLong();
    if (changes)
        *changes += changed;
    const int rows = PQntuples(res);
    const int fields = PQnfields(res);
    if (statement.answersKey) {
        // When several rows were added, the key of the last one is kept. An INSERT that added
        // nothing, as with ON CONFLICT DO NOTHING, leaves the earlier id in place.
        if (changed > 0 && rows > 0 && fields > 0)
            m_lastInsertId = QByteArray(PQgetvalue(res, rows - 1, 0)).toLongLong();
        return true;
    }
    if (!result || status != PGRES_TUPLES_OK || fields == 0)
        return true;

    // The names: as the schema declares the columns of the tables the statement names, else as the statement
    // spells them, else as the server gives them.
    QList<const SchemaTranslator::Table*> tables;
    // Any name in the statement might be a table, so each is looked up; those the catalogue does
    // not know drop out.
    for (auto it = statement.spellings.cbegin(); it != statement.spellings.cend(); ++it) {
        if (const SchemaTranslator::Table* table = SchemaCatalogue::Program().Find(it.key()))
            tables.append(table);
    }
    QStringList names;
    std::vector<CellKind> kinds;
    names.reserve(fields);
    kinds.reserve(std::size_t(fields));
    for (int c = 0; c < fields; ++c) {
        const QString name = QString::fromUtf8(PQfname(res, c));
        // The server folds unquoted names to lower case, so a column declared as TotalAmount comes
        // back as totalamount. When several tables have a column of that name, the first table
        // found gives the spelling.
        QString spelled;
        for (const SchemaTranslator::Table* table : tables) {
            spelled = SchemaCatalogue::Program().ColumnSpelling(table->name, name);
            if (!spelled.isEmpty())
                break;
        }
        if (spelled.isEmpty())
            spelled = statement.spellings.value(name, name);
        names.append(spelled);
        kinds.push_back(KindOf(PQftype(res, c)));
    }
    // Building the rows can run out of memory. The exception is caught here so that the caller
    // gets an ordinary error and a closed result instead of half the rows.
    try {
        ResultSetBuilder builder(*result, names);
        for (int r = 0; r < rows; ++r) {
            builder.BeginRow();
            for (int c = 0; c < fields; ++c) {
                if (PQgetisnull(res, r, c)) {
                    builder.AddNull();
                    continue;
                }
                const char* text = PQgetvalue(res, r, c);
                const int size = PQgetlength(res, r, c);
                switch (kinds[std::size_t(c)]) {
                case CellKind::Integer:
                    builder.AddInteger(ParseInteger(text, size).value_or(0));
                    break;
                case CellKind::Boolean:
                    // A boolean comes as "t" or "f" and is handed on as 1 or 0, the form in which
                    // SQLite keeps one.
                    builder.AddInteger(size > 0 && text[0] == 't' ? 1 : 0);
                    break;
                case CellKind::Real:
                    builder.AddReal(ParseReal(text, size));
                    break;
                // For example, "12" becomes the integer 12, while "12.00" and "12.5" become the
                // reals 12 and 12.5.
                case CellKind::Numeric:
                    // A sum of whole numbers is a whole number; anything else is read as SQLite reads a real.
                    if (const std::optional<qint64> whole = ParseInteger(text, size))
                        builder.AddInteger(*whole);
                    else
                        builder.AddReal(ParseReal(text, size));
                    break;
                case CellKind::Blob: {
                    // In the usual text form a blob arrives as "\x4142", which unescapes to the
                    // two bytes 0x41 and 0x42. The length is needed because a blob may contain
                    // zero bytes.
                    size_t length = 0;
                    unsigned char* bytes =
                        PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
                    if (!bytes)
                        throw std::bad_alloc();
                    builder.AddBlob(bytes, int(length));
                    // The buffer was allocated by libpq and has to go back through PQfreemem.
                    PQfreemem(bytes);
                    break;
                }
                case CellKind::Text:
                    builder.AddText(text, size);
                    break;
                }
            }
            builder.EndRow();
        }
        builder.Finish();
    } catch (const std::exception& e) {
        result->Close();
        if (error)
            *error = SqlError::Other(
                QStringLiteral("查询结果过大，无法读入内存（%1）").arg(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

// Runs a statement and corrects its error when the connection broke inside a transaction. Whether
// one was open is asked beforehand, since a broken connection can no longer tell.
bool PgBackend::RunStatement(const ServerStatement& statement, const QByteArray* prepared,
                             const SqlParams& values, ResultSet* result, qint64* changes, SqlError* error) {
    const bool inTransaction = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    // Asked before the run because RunGuarded forgets the savepoint name before it sends the
    // COMMIT; afterwards a RELEASE that ends the transaction would not be recognised.
    const bool ends = EndsTransaction(statement);
    if (RunGuarded(statement, prepared, values, result, changes, error))
        return true;
    // Ordinary failures keep the error they have, and so does a break outside a transaction, where
    // no earlier changes were pending.
    if (!inTransaction || !error || (PQstatus(m_conn) != CONNECTION_BAD && !error->IsConnectionLost()))
        return false;
    // A statement (or its savepoint) during which the connection broke inside a transaction.
    if (!ends) {
        // From here on Run answers through RunAfterBreak until the caller ends the transaction. A
        // break during the ending statement itself does not set the flag, because for the caller
        // the transaction is then over.
        m_brokenInTransaction = true;
        *error = LostTransaction();
    } else if (statement.firstWord != "ROLLBACK" && statement.firstWord != "ABORT") {
        *error = {
            SqlError::kConnectionLost,
            QStringLiteral("提交改动时与数据库服务器的连接断开了，无法确定改动是否已经保存：请在连接恢复后"
                           "查看（%1：%2）")
                .arg(m_options.server.Text(), ServerMessage(m_conn))};
    }
    return false;
}

// Makes the server behave as SQLite does with savepoints and failed statements. Refusals come
// first, so that a refused statement sends nothing at all, not even a BEGIN or a savepoint.
bool PgBackend::RunGuarded(const ServerStatement& statement, const QByteArray* prepared,
                           const SqlParams& values, ResultSet* result, qint64* changes, SqlError* error) {
    if (m_consoleGuard && Refused(statement, error))
        return false;
    // SQLite begins a transaction with a SAVEPOINT outside one and commits it when that savepoint is
    // released; the server takes a savepoint only inside a transaction.
    const PGTransactionStatusType before = PQtransactionStatus(m_conn);
    // On an idle connection the earlier transaction is over, however it ended, so a savepoint name
    // remembered from it is stale.
    if (before == PQTRANS_IDLE)
        m_savepointTransaction.clear();
    if (statement.firstWord == "SAVEPOINT" && before == PQTRANS_IDLE) {
        // Outside a transaction, "SAVEPOINT a" is sent as BEGIN and then SAVEPOINT a; the matching
        // "RELEASE a" is later sent as RELEASE a and then COMMIT.
        if (!Simple("BEGIN", error))
            return false;
        m_savepointTransaction = statement.secondWord;
    }
    if (statement.firstWord == "RELEASE" && !m_savepointTransaction.isEmpty() &&
        (statement.secondWord == "SAVEPOINT" ? statement.thirdWord : statement.secondWord) ==
            m_savepointTransaction) {
        if (!Exec(statement, prepared, values, result, changes, error))
            return false;
        // Forgotten before the COMMIT, since the savepoint no longer exists on the server once it
        // is released.
        m_savepointTransaction.clear();
        return Simple("COMMIT", error);
    }
    // Inside a transaction a failed statement would leave the whole transaction refusing every later one;
    // under a savepoint it is undone alone, as SQLite undoes a failed statement.
    const bool control = IsTransactionControl(statement.firstWord);
    if (control || PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
        m_statementSavepoint = false; // ended, released or rolled back with the caller's own savepoint
    // Only a transaction in good order gets a savepoint. One that has already failed would refuse
    // the command, and outside a transaction a failed statement is undone alone anyway.
    const bool guarded = PQtransactionStatus(m_conn) == PQTRANS_INTRANS && !control;
    if (guarded) {
        // At most one such savepoint exists at a time. An INSERT, an UPDATE and a COMMIT in one
        // transaction are sent as SAVEPOINT, INSERT, RELEASE with SAVEPOINT, UPDATE, COMMIT.
        if (!Simple(m_statementSavepoint ? kNextSavepoint : kSavepoint, error))
            return false;
        // The flag must mean that the savepoint exists in the open transaction: set without one,
        // the RELEASE in kNextSavepoint would fail before the next statement.
        m_statementSavepoint = true;
    }
    // Counted apart from the caller's sum, which is touched only after a success.
    qint64 changed = 0;
    const bool ok = Exec(statement, prepared, values, result, &changed, error);
    if (guarded && !ok && PQstatus(m_conn) == CONNECTION_OK) {
        // The caller's error already holds the statement's own failure, and a failure of this
        // rollback must not overwrite it.
        SqlError ignored;
        Simple(kRollbackTo, &ignored); // the savepoint stays, released with the next statement's
    }
    if (ok) {
        m_totalChanges += changed;
        if (changes)
            *changes += changed;
    }
    return ok;
}

// Each statement of the text is sent by itself, so outside a transaction those before a failing
// one stay in effect. On failure changes is 0 and result is closed, whatever the earlier
// statements did.
bool PgBackend::Run(const QString& sql, const SqlParams& params, const QVariantMap& named, ResultSet* result,
                    qint64* changes, SqlError* error) {
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    if (changes)
        *changes = 0;
    // Rows of an earlier query must not remain for a text that returns none.
    if (result)
        result->Close();
    if (!m_conn) {
        err = SqlError::Other(QStringLiteral("数据库未连接"));
        return false;
    }
    // This comes before the check of the status, which would otherwise answer even the caller's
    // ROLLBACK with an error and leave the flag set for good.
    if (m_brokenInTransaction)
        return RunAfterBreak(sql, &err);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        err = Lost();
        return false;
    }
    // One feed serves the whole text: with two parameters in the first statement and one in the
    // second, the first takes values 1 and 2 and the second value 3.
    ParameterFeed feed(params, named);
    qint64 changed = 0;
    for (const ServerStatement& statement : Translated(sql)) {
        SqlParams values;
        values.reserve(statement.parameters.size());
        for (const QByteArray& name : statement.parameters) {
            const QVariant* value = feed.Take(name, &err);
            if (!value)
                return false;
            values.append(*value);
        }
        // The statement is a reference into the cache of translations, so nothing called from this
        // loop may translate another text.
        if (!RunStatement(statement, nullptr, values, result, &changed, &err)) {
            if (result)
                result->Close();
            return false;
        }
    }
    if (!feed.Finish(&err))
        return false;
    if (changes)
        *changes = changed;
    return true;
}

// For one statement run many times with other values: the server parses it once and then gets only
// its name and the values. Parameters are filled by position alone. What cannot be prepared this
// way goes through Run.
bool PgBackend::RunRepeated(const QString& sql, const SqlParams& params, qint64* changes, SqlError* error) {
    if (!m_conn || m_consoleGuard || m_brokenInTransaction)
        return Run(sql, params, {}, nullptr, changes, error);
    auto it = m_repeated.find(sql);
    if (it == m_repeated.end()) {
        const QList<ServerStatement>& statements = Translated(sql);
        // PQprepare takes a single statement, so a text of several goes to Run, as does one on a
        // broken connection, where Run gives the error.
        if (statements.size() != 1 || PQstatus(m_conn) != CONNECTION_OK)
            return Run(sql, params, {}, nullptr, changes, error);
        // The names run receiptdesk_1, receiptdesk_2 and so on. They stay unique because entries
        // leave m_repeated only all together, in Close; removing a single one would make a later
        // name collide with one the server still has.
        Prepared prepared{"receiptdesk_" + QByteArray::number(m_repeated.size() + 1), statements.first()};
        ResultGuard guard{PQprepare(m_conn, prepared.name.constData(), prepared.statement.text.constData(),
                                    int(prepared.statement.parameters.size()), nullptr)};
        if (!guard.result || PQresultStatus(guard.result) != PGRES_COMMAND_OK)
            return Run(sql, params, {}, nullptr, changes, error); // reports what is wrong with it
        it = m_repeated.insert(sql, prepared);
    }
    SqlError local;
    SqlError& err = error ? *error : local;
    err = {};
    if (changes)
        *changes = 0;
    const qsizetype count = it->statement.parameters.size();
    // No ParameterFeed runs here, so the count is checked before anything is sent.
    if (count != params.size()) {
        err = ParameterFeed::CountMismatch(count, params.size());
        return false;
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        err = Lost();
        return false;
    }
    qint64 changed = 0;
    // The statement goes along with its prepared name because RunGuarded still needs its words,
    // and Exec needs to know whether it answers with a key.
    if (!RunStatement(it->statement, &it->name, params, nullptr, &changed, &err))
        return false;
    if (changes)
        *changes = changed;
    return true;
}

// The order of the columns must be that of the names in ChangedSettings, which compares by
// position. The list is empty when the query fails.
QStringList PgBackend::CurrentSettings() {
    ResultGuard guard{PQexec(m_conn,
                             "select current_setting('lock_timeout'), current_setting('search_path'), "
                             "current_setting('default_transaction_read_only'), "
                             "current_setting('client_encoding'), "
                             "current_setting('standard_conforming_strings')")};
    QStringList values;
    if (!guard.result || PQresultStatus(guard.result) != PGRES_TUPLES_OK || PQntuples(guard.result) != 1)
        return values;
    for (int c = 0; c < PQnfields(guard.result); ++c)
        values << QString::fromUtf8(PQgetvalue(guard.result, 0, c));
    return values;
}

// Names the settings whose values differ from those read when the connection was opened; an empty
// list means no difference, or no connection.
QStringList PgBackend::ChangedSettings() {
    static const QStringList names = {QStringLiteral("lock_timeout"), QStringLiteral("search_path"),
                                      QStringLiteral("default_transaction_read_only"),
                                      QStringLiteral("client_encoding"),
                                      QStringLiteral("standard_conforming_strings")};
    if (!m_conn)
        return {};
    const QStringList now = CurrentSettings();
    // When the present values cannot be read, all the names are reported: unknown counts as
    // changed.
    if (now.size() != names.size())
        return names;
    QStringList changed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Values are compared as the server writes them, so a setting changed and then put back to
        // the same value does not show up.
        if (now[i] != m_settings.value(i))
            changed << names[i];
    }
    return changed;
}
