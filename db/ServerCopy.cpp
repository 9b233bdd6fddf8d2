/*
 * Reads the tables of an SQLite file in row-id order, writes them in batches to a server
 * connection, and compares counts and sums before committing. CopyFileToServer builds one Copy
 * object, whose Run chains the steps: hold and open the file, list its tables, begin on the
 * server, create the tables, copy the rows, align identities, check, commit. A step that fails
 * stores an error text and returns false, which stops the chain; from table creation on, a failure
 * also rolls the server back. The column lists read early shape the select, the insert and the
 * check alike.
 */
#include "db/ServerCopy.h"

#include "db/DatabaseLock.h"
#include "db/DatabaseSetup.h"
#include "db/SchemaCatalogue.h"
#include "db/SqlConnection.h"
#include "db/SqlText.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// Rows read from the file at a time, and the most values one insert on the server binds.
constexpr int kRowsPerRead = 5000;
// Wide tables get fewer rows per insert: 100 columns allow 30000 / 100 = 300 rows, while 12
// columns would allow 2,500 and are held to the 500 below.
constexpr int kMostValuesPerInsert = 30000;
constexpr int kMostRowsPerInsert = 500;
// How often a line tells how far a big table has got.
constexpr qint64 kProgressEvery = 20000;

// ReadTables fills in everything but the row count. The later steps share this column list, so the
// select, the insert and the check name the same columns in the same order.
struct Table {
    QString name; // as the file declares it
    QList<SqlConnection::ColumnInfo> columns;
    // A table of the file that is not the program's (made with the developer console): how the server
    // makes it.
    bool extra = false;
    // Filled just for an extra table, and then holds exactly one table, which AlignIdentities
    // takes with first().
    SchemaTranslator::Translation translation;
    // Rows the server has accepted so far, not the count found in the file.
    qint64 rows = 0;
};

// The fixed English locale groups digits the same way whatever the machine is set to: 1234567
// becomes 1,234,567.
QString Number(qint64 n) {
    return QLocale(QLocale::English).toString(n);
}

// Goes by the type of the single cell, not of its column, since SQLite lets a cell differ from the
// type its column declares. A null becomes an invalid QVariant, and text is returned after the
// switch.
QVariant CellValue(const ResultSet& rows, int row, int field) {
    switch (rows.TypeAt(row, field)) {
    case ResultSet::Type::Null:
        return QVariant();
    case ResultSet::Type::Integer:
        return rows.Integer(row, field);
    case ResultSet::Type::Real:
        return rows.Real(row, field);
    case ResultSet::Type::Blob:
        return rows.Blob(row, field);
    case ResultSet::Type::Text:
        break;
    }
    return rows.Text(row, field);
}

// Used in both the select and the insert of CopyTable, which binds the values in this same order.
QString ColumnList(const Table& table) {
    QStringList names;
    for (const SqlConnection::ColumnInfo& column : table.columns)
        names << QuoteIdentifier(column.name);
    return names.join(QStringLiteral(", "));
}

// The check of a table, one text for either kind: its rows, and the sum of every amount column in fen, each
// amount rounded to the fen (halves away from zero) before the fen are added as whole numbers.
QString CheckSql(const SqlDialect& dialect, const Table& table) {
    // Field 0 is the row count; the amount columns follow in table order, and CheckedWhat counts
    // them off the same way.
    QStringList values{QStringLiteral("count(*)")};
    // A null amount counts as 0, and the outer coalesce turns the null sum of an empty table into
    // 0. Whole fen add up to the same total in whatever order the rows are read, which
    // floating-point sums need not do. Amounts of 0.125 and -0.125 are 12.5 and -12.5 fen and go
    // in as 13 and -13.
    for (const SqlConnection::ColumnInfo& column : table.columns) {
        if (column.kind == ResultSet::Type::Real)
            values << QStringLiteral("coalesce(sum(cast(%1 as bigint)), 0)")
                          .arg(dialect.RoundHalfAway(
                              QStringLiteral("coalesce(%1, 0) * 100").arg(QuoteIdentifier(column.name))));
    }
    return QStringLiteral("select %1 from %2")
        .arg(values.join(QStringLiteral(", ")), QuoteIdentifier(table.name));
}

// What a field of the check counts ("tb_ReceiptMain.Total 的合计（分）"; field 0 is the row count).
QString CheckedWhat(const Table& table, int field) {
    if (field == 0)
        return QStringLiteral("%1 的行数").arg(table.name);
    // Field n is the n-th REAL column. With columns id, Total and Paid, the last two REAL, field 2
    // passes over id, counts Total as 1 and stops at Paid.
    int amount = 0;
    for (const SqlConnection::ColumnInfo& column : table.columns) {
        if (column.kind == ResultSet::Type::Real && ++amount == field)
            return QStringLiteral("%1.%2 的合计（分）").arg(table.name, column.name);
    }
    return table.name;
}

// One object serves one run: m_tables and m_result are filled as it goes and are not reset.
class Copy {
public:
    Copy(const ConnectionOptions& file, const ConnectionOptions& server,
         const std::function<void(const QString&)>& progress)
        : m_fileOptions(file), m_serverOptions(server), m_progress(progress) {}

    ServerCopy::Result Run() {
        if (!OpenFile() || !ReadTables() || !BeginOnServer())
            return Finish();
        // The server's transaction is open by now, so a failure of any of these steps, a refused
        // COMMIT included, ends in a rollback. Finish follows on either path, because it also
        // closes the file and gives up the hold.
        if (!CreateTables() || !CopyRows() || !AlignIdentities() || !Check() || !Commit())
            RollBackServer();
        return Finish();
    }

private:
    void Say(const QString& line) {
        if (m_progress)
            m_progress(line);
    }
    // Returns false so that a step can store its reason and stop in one statement. The text must
    // not be empty, as Finish takes an empty error for success.
    bool Fail(const QString& why) {
        m_result.error = why;
        return false;
    }
    // For statements whose number of changed rows does not matter: the schema and COMMIT. The row
    // inserts go to m_server directly, so that their message can name the table and the row.
    bool OnServer(const QString& sql, const SqlParams& params = {}) {
        qint64 changes = 0;
        SqlError error;
        if (m_server.Execute(sql, params, &changes, &error))
            return true;
        return Fail(QStringLiteral("数据库服务器拒绝了：%1").arg(error.message));
    }

    bool OpenFile() {
        // No program may work on the file meanwhile: what it stored after the copy would be on the file only.
        switch (m_hold.Take(m_fileOptions.path, DatabaseLock::Mode::Exclusive)) {
        case DatabaseLock::Outcome::Busy:
            return Fail(
                QStringLiteral("数据库文件正被本程序使用（程序还开着，或正在备份、恢复）：请先关闭所有使用它"
                               "的程序，再复制。%1")
                    .arg(m_fileOptions.path));
        case DatabaseLock::Outcome::NoFile:
            return Fail(QStringLiteral("找不到数据库文件：%1").arg(m_fileOptions.path));
        case DatabaseLock::Outcome::Taken:
        case DatabaseLock::Outcome::Failed:
            break;
        }
        SqlError error;
        if (!m_file.Open(m_fileOptions, &error))
            return Fail(QStringLiteral("无法打开数据库文件：%1").arg(error.message));
        const QString version = m_file.QueryValue(m_file.Dialect().SchemaVersionSql(), &error);
        if (error.IsSet())
            return Fail(QStringLiteral("无法读取数据库文件：%1").arg(error.message));
        // The versions must be equal, because the server's tables are made from this program's
        // schema while the inserts name the file's columns. With the program at 12, a file at 11
        // has to be upgraded first and a file at 13 is refused.
        const int wanted = DatabaseSetup::SchemaVersion();
        if (version.toInt() < wanted)
            return Fail(
                QStringLiteral("数据库文件是旧版本的（版本 %1，本程序为 %2）：请先用本程序打开它一次（登录时"
                               "自动升级），再复制。")
                    .arg(version.toInt())
                    .arg(wanted));
        if (version.toInt() > wanted)
            return Fail(
                QStringLiteral("数据库文件是更新版本的程序建立的（版本 %1，本程序为 %2）：请用那个版本的程"
                               "序复制。")
                    .arg(version.toInt())
                    .arg(wanted));
        // One read transaction: the copy and its check see one state of the file.
        qint64 none = 0;
        // SQLite's plain BEGIN fixes no state yet; the first read after it does. Finish ends this
        // transaction.
        if (!m_file.Execute(QStringLiteral("BEGIN"), {}, &none, &error))
            return Fail(QStringLiteral("无法读取数据库文件：%1").arg(error.message));
        return true;
    }

    // Runs before the server is opened, so a table that cannot be translated stops the copy
    // without touching the server.
    bool ReadTables() {
        SqlError error;
        QStringList names;
        if (!m_file.TableNames(&names, &error))
            return Fail(QStringLiteral("无法读取数据库文件的数据表：%1").arg(error.message));
        const QStringList program = SchemaCatalogue::Program().SchemaTableNames();
        for (const QString& name : names) {
            Table table;
            table.name = name;
            if (!m_file.Columns(name, &table.columns, &error))
                return Fail(QStringLiteral("无法读取数据表 %1 的列：%2").arg(name, error.message));
            // SQLite ignores letter case in table names, so a table declared in another case than
            // the schema's still counts as the program's.
            table.extra = !program.contains(name, Qt::CaseInsensitive);
            if (table.extra) {
                // Made from its own definition, as the schema's tables are made.
                ResultSet definition;
                if (!m_file.Query(
                        QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"),
                        {name}, &definition, &error))
                    return Fail(QStringLiteral("无法读取数据表 %1 的定义：%2").arg(name, error.message));
                table.translation = SchemaTranslator::ToServer(definition.Text(0, 0));
                // Exactly one table must come out, since AlignIdentities later takes the first one
                // to stand for this table.
                if (!table.translation.ok || table.translation.tables.size() != 1)
                    return Fail(
                        QStringLiteral("数据库文件中的数据表 %1 不是本程序的，无法在数据库服务器上照样建立"
                                       "（%2）")
                            .arg(name, table.translation.error));
            }
            m_tables.append(table);
        }
        return true;
    }

    // Has to succeed before CreateTables: Commit and RollBackServer end the transaction that is
    // begun here.
    bool BeginOnServer() {
        SqlError error;
        if (!m_server.Open(m_serverOptions, &error))
            return Fail(error.message);
        const DatabaseSetup::InitResult begun = DatabaseSetup::BeginServerSetup(m_server);
        if (!begun.ok)
            return Fail(begun.message);
        return true;
    }

    bool CreateTables() {
        QString problem;
        // An empty list is the sign of failure, with the reason in problem. The extra tables are
        // made after the program's own.
        QStringList statements = DatabaseSetup::ServerSchemaStatements(false, &problem);
        if (statements.isEmpty())
            return Fail(problem);
        for (const Table& table : std::as_const(m_tables)) {
            if (table.extra)
                statements << table.translation.statements;
        }
        for (const QString& statement : std::as_const(statements)) {
            if (!OnServer(statement))
                return false;
        }
        return true;
    }

    // Goes over the tables by reference, because CopyTable counts the rows into them and Check
    // reports those counts.
    bool CopyRows() {
        for (Table& table : m_tables) {
            if (!CopyTable(table))
                return false;
        }
        return true;
    }

    // Pages through the table by row id instead of by offset: each read goes on after the last id
    // seen, so late pages cost no more than early ones and gaps in the ids do no harm. Each read
    // is then cut into inserts of at most perInsert rows.
    bool CopyTable(Table& table) {
        SqlError error;
        // Serves the progress lines alone; Check counts the rows again.
        const QString total = m_file.QueryValue(
            QStringLiteral("select count(*) from %1").arg(QuoteIdentifier(table.name)), &error);
        if (error.IsSet())
            return Fail(QStringLiteral("无法读取数据表 %1：%2").arg(table.name, error.message));
        Say(QStringLiteral("正在复制 %1（%2 行）…").arg(table.name, Number(total.toLongLong())));
        const int columns = int(table.columns.size());
        // The max avoids a division by zero for an empty column list, and the lower bound of 1
        // keeps the batch loop moving forward.
        const int perInsert = std::clamp(kMostValuesPerInsert / std::max(1, columns), 1, kMostRowsPerInsert);
        const QString row = QLatin1Char('(') + Placeholders(columns) + QLatin1Char(')');
        const auto insertOf = [&](int rows) {
            QStringList values;
            for (int r = 0; r < rows; ++r)
                values << row;
            return QStringLiteral("insert into %1 (%2) values %3")
                .arg(QuoteIdentifier(table.name), ColumnList(table), values.join(QLatin1Char(',')));
        };
        // Built once, as the text is the same for each full batch; a shorter batch at the end of a
        // read needs a text of its own.
        const QString fullInsert = insertOf(perInsert);
        const QString select =
            QStringLiteral("select _rowid_, %1 from %2 where _rowid_ > ? order by _rowid_ limit ?")
                .arg(ColumnList(table), QuoteIdentifier(table.name));
        // Starting at 0 would skip rows whose id is zero or negative, which SQLite allows.
        qint64 last = std::numeric_limits<qint64>::min();
        qint64 nextReport = kProgressEvery;
        for (;;) {
            ResultSet rows;
            if (!m_file.Query(select, {last, kRowsPerRead}, &rows, &error))
                return Fail(QStringLiteral("无法读取数据表 %1：%2").arg(table.name, error.message));
            // With 500 rows per insert, a read of 1,230 rows goes over as 500, 500 and 230.
            for (int from = 0; from < rows.RecordCount(); from += perInsert) {
                const int count = std::min(perInsert, rows.RecordCount() - from);
                SqlParams values;
                values.reserve(qsizetype(count) * columns);
                for (int r = from; r < from + count; ++r) {
                    // Field 0 of the select is the row id, so column c stands in field c + 1.
                    for (int c = 0; c < columns; ++c)
                        values << CellValue(rows, r, c + 1);
                }
                qint64 changes = 0;
                const bool ok = count == perInsert
                                    ? m_server.ExecuteRepeated(fullInsert, values, &changes, &error)
                                    : m_server.Execute(insertOf(count), values, &changes, &error);
                // table.rows holds accepted rows only, so one more is the first row of the refused
                // batch: after two batches of 500 it is 1,001.
                if (!ok)
                    return Fail(QStringLiteral("数据库服务器拒绝了数据表 %1 的数据（第 %2 行起）：%3")
                                    .arg(table.name, Number(table.rows + 1), error.message));
                table.rows += count;
            }
            // Must come before the last row is looked up: an empty table has none, nor has the
            // read that follows a table of exactly 5,000 rows.
            if (rows.RecordCount() == 0)
                break;
            last = rows.Integer(rows.RecordCount() - 1, 0);
            if (table.rows >= nextReport) {
                Say(QStringLiteral("  %1：已复制 %2 / %3 行")
                        .arg(table.name, Number(table.rows), Number(total.toLongLong())));
                // Moves on to the next multiple: a line at 20,000 rows makes the next one due at
                // 40,000.
                nextReport = (table.rows / kProgressEvery + 1) * kProgressEvery;
            }
            // A read that was not full was the last one, which saves an empty query.
            if (rows.RecordCount() < kRowsPerRead)
                break;
        }
        return true;
    }

    // Follows CopyRows, as the inserts bring the file's own key values with them. Once ok is false
    // the loop makes no further call, so error keeps the first failure.
    bool AlignIdentities() {
        SqlError error;
        bool ok = DatabaseSetup::AlignServerIdentities(m_server, &error);
        for (const Table& table : std::as_const(m_tables)) {
            if (ok && table.extra)
                ok = DatabaseSetup::AlignServerIdentity(m_server, table.translation.tables.first(), &error);
        }
        return ok || Fail(QStringLiteral("数据库服务器拒绝了：%1").arg(error.message));
    }

    // Asks on the connection that did the inserts, so the server's figures include the rows that
    // are not committed yet.
    bool Check() {
        Say(QStringLiteral("正在核对…"));
        for (const Table& table : std::as_const(m_tables)) {
            ResultSet inFile;
            ResultSet onServer;
            SqlError error;
            if (!m_file.Query(CheckSql(m_file.Dialect(), table), {}, &inFile, &error))
                return Fail(QStringLiteral("核对时无法读取数据库文件：%1").arg(error.message));
            if (!m_server.Query(CheckSql(m_server.Dialect(), table), {}, &onServer, &error))
                return Fail(QStringLiteral("核对时无法读取数据库服务器：%1").arg(error.message));
            for (int field = 0; field < inFile.FieldCount(); ++field) {
                const qint64 expected = inFile.Integer(0, field);
                const qint64 found = onServer.Integer(0, field);
                // The fields pair up because both texts come from one column list. The type is
                // tested too, so that a null or another non-integer cannot pass by reading as the
                // expected number.
                if (onServer.TypeAt(0, field) != ResultSet::Type::Integer || found != expected)
                    return Fail(
                        QStringLiteral(
                            "核对不符，什么也没有复制：%1 在数据库文件中为 %2，在数据库服务器上为 %3")
                            .arg(CheckedWhat(table, field), Number(expected), onServer.Text(0, field)));
            }
            // Leaves out field 0, the row count.
            const int amounts = inFile.FieldCount() - 1;
            m_result.lines << (amounts > 0 ? QStringLiteral("%1：%2 行，%3 个金额列的合计相符")
                                                 .arg(table.name, Number(table.rows))
                                                 .arg(amounts)
                                           : QStringLiteral("%1：%2 行").arg(table.name, Number(table.rows)));
        }
        return true;
    }

    bool Commit() { return OnServer(QStringLiteral("COMMIT")); }

    // An error here is dropped, so that m_result keeps the reason of the step that failed.
    void RollBackServer() {
        qint64 none = 0;
        SqlError ignored;
        m_server.Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
    }

    // ROLLBACK just ends the reading, as nothing was written to the file. The test spares it when
    // OpenFile stopped before its BEGIN.
    ServerCopy::Result Finish() {
        qint64 none = 0;
        SqlError ignored;
        if (m_file.InTransaction())
            m_file.Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
        // The hold goes only after the file's connection, whose own locks a closed descriptor would drop.
        m_file.Close();
        m_hold.Release();
        m_result.ok = m_result.error.isEmpty();
        // A failed run gives back the error alone: tables Check had already listed are not on the
        // server after the rollback.
        if (!m_result.ok)
            m_result.lines.clear();
        return m_result;
    }

    ConnectionOptions m_fileOptions;
    ConnectionOptions m_serverOptions;
    std::function<void(const QString&)> m_progress;
    // Declared before m_file and so destroyed after it, the same order Finish keeps.
    DatabaseLock m_hold;
    SqlConnection m_file;
    SqlConnection m_server;
    QList<Table> m_tables;
    ServerCopy::Result m_result;
};

} // namespace

// Returns when the copy has ended; progress is called from within this call.
ServerCopy::Result ServerCopy::CopyFileToServer(const ConnectionOptions& file,
                                                const ConnectionOptions& server,
                                                const std::function<void(const QString& line)>& progress) {
    return Copy(file, server, progress).Run();
}
