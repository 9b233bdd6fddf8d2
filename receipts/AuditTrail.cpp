/*
 * Builds the lines of tb_AuditLog, stores them beside the changes they describe, and reads them
 * back for the log window. Run opens a transaction, or a savepoint inside an open one, lets the
 * caller's function change the database and fill an Entry, and has Record insert the line before
 * the commit; Note, NoteRestore and RunShown all go through it. Code with a transaction of its own
 * calls Record or Rewrite directly, and both bind the values LineValues prepares. On the way back
 * LinesQuery builds the select, ShownLines shortens its rows for the grid and LineText spells one
 * line out. The state kept between calls is the actor's name, which lasts as long as the process.
 */
#include "receipts/AuditTrail.h"

#include "app/CurrentUser.h"
#include "db/DatabaseSession.h"
#include "grid/GridColumn.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DateFormats.h"
#include "receipts/ReceiptList.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace AuditTrail {

namespace {

// The name lives in a function-local static, made at the first call, so it does not depend on the
// order in which source files initialise their globals. Actor() reads it and SetActor() writes it
// through the returned reference.
QString& ActorOverride() {
    static QString name;
    return name;
}

// NULL for no receipts, so that a line without receipts says so plainly.
QVariant JsonOrNull(const QJsonArray& array) {
    // A null QVariant is bound as SQL NULL, not as the text "[]". ParsedArray takes empty text
    // back to an empty array.
    if (array.isEmpty())
        return QVariant();
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The order of these six values is that of the placeholders in both Record and Rewrite. A new
// column has to be added here and in both statements at the same place.
SqlParams LineValues(const Entry& entry) {
    QJsonArray data;
    for (const QJsonObject& facts : entry.receiptData)
        data.append(facts);
    // The time and the actor are taken at the moment of writing, not from entry, so Rewrite gives
    // a line a newer LogTime while its Id stays the same.
    return {DateTimeText(AppEnvironment::Now()),
            Actor(),
            entry.action,
            JsonOrNull(QJsonArray::fromStringList(entry.receiptNos)),
            entry.details,
            JsonOrNull(data)};
}

// For statements without parameters whose row count does not matter: the ones that open, close and
// undo a transaction or savepoint.
bool Execute(SqlConnection& connection, const QString& sql, SqlError* error) {
    qint64 none = 0;
    return connection.Execute(sql, {}, &none, error);
}

// The captions of the facts, as the receipt list names its columns.
QString FactCaption(const QString& column) {
    if (column == QLatin1String("ReceiptNO"))
        return QStringLiteral("单据编号");
    if (column == QLatin1String("Status"))
        return QStringLiteral("状态");
    // Letter case is ignored, so a grid field that is spelt with other capitals still gives its
    // caption.
    for (const GridColumn& c : ReceiptList::Columns()) {
        if (c.field.compare(column, Qt::CaseInsensitive) == 0)
            return c.caption;
    }
    // A fact the receipt list has no column for keeps its database name, so it still appears in
    // the text.
    return column;
}

// Unlike FactCaption this compares case as well, so the names must be spelt here just as in
// FactColumns.
bool IsAmountColumn(const QString& column) {
    static const QStringList amounts{QStringLiteral("Total"), QStringLiteral("Discount"),
                                     QStringLiteral("Actual"), QStringLiteral("Prepay"),
                                     QStringLiteral("Unpay")};
    return amounts.contains(column);
}

// Text that is not valid JSON, or is not an array, also gives an empty array without an error, so
// the readers below need no failure path.
QJsonArray ParsedArray(const QString& stored) {
    if (stored.isEmpty())
        return {};
    return QJsonDocument::fromJson(stored.toUtf8()).array();
}

} // namespace

// Record does not check entry.action against this list: an action missing here can still be
// written, but it cannot be picked wherever the choices come from this list.
const QStringList& Actions() {
    static const QStringList actions{kNewReceipt,     kModifyReceipt, kChangeStatus,   kVoid,      kMoveToBin,
                                     kRestore,        kRemoveForGood, kImportReceipts, kNumbering, kUsers,
                                     kInterfaceTexts, kPictures,      kRestoreDatabase};
    return actions;
}

QString Actor() {
    return ActorOverride().isEmpty() ? CurrentUser().Realname : ActorOverride();
}

void SetActor(const QString& name) {
    ActorOverride() = name;
}

bool Record(SqlConnection& connection, const Entry& entry, SqlError* error, qint64* lineId) {
    qint64 changes = 0;
    if (!connection.Execute(QStringLiteral("insert into tb_AuditLog (LogTime, UserName, Action, ReceiptNos, "
                                           "Details, ReceiptData)\nvalues (?, ?, ?, ?, ?, ?)"),
                            LineValues(entry), &changes, error))
        return false;
    // An insert that reports success but wrote no row counts as a failure. Otherwise Run would
    // commit the change without its line.
    if (changes == 0) {
        *error = SqlError::NothingWritten();
        return false;
    }
    // Read straight after the insert, because the next insert on the same connection replaces this
    // id.
    if (lineId)
        *lineId = connection.LastInsertRowId();
    return true;
}

// Replaces the whole line and merges nothing: entry must carry everything the line is to hold, and
// an empty list of receipts overwrites the earlier one with NULL.
bool Rewrite(SqlConnection& connection, qint64 lineId, const Entry& entry, SqlError* error) {
    SqlParams values = LineValues(entry);
    // The id becomes the seventh value and so meets the last placeholder, "where Id = ?".
    values.append(lineId);
    qint64 changes = 0;
    if (!connection.Execute(
            QStringLiteral("update tb_AuditLog\nset    LogTime = ?, UserName = ?, Action = ?, "
                           "ReceiptNos = ?, Details = ?, ReceiptData = ?\nwhere  Id = ?"),
            values, &changes, error))
        return false;
    if (changes == 0) {
        *error = SqlError::NothingWritten();
        return false;
    }
    return true;
}

// The change must leave the transaction as it found it. A COMMIT or ROLLBACK inside it would end
// what was opened here, and the closing statement would then fail or act on something else. Nested
// calls can share the name audit_change, because in SQLite savepoints of one name stack and the
// innermost is meant.
Outcome Run(const Change& change, SqlError* error) {
    SqlConnection* connection = DatabaseSession::Connection(error);
    if (!connection)
        return Outcome::Failed;
    // Inside a transaction that is open already (an import's batch, a caller's own), the change and its line
    // go in a savepoint of it: undone together, committed with the rest.
    const bool nested = connection->InTransaction();
    // The outermost call asks for the write lock at once, so another writer is met here, before
    // the change has read or written anything. If this fails there is nothing to undo.
    if (!Execute(*connection,
                 nested ? QStringLiteral("SAVEPOINT audit_change") : connection->Dialect().BeginWrite(),
                 error))
        return Outcome::Failed;
    Entry entry;
    Outcome outcome = change(*connection, &entry, error);
    // An Unchanged outcome skips the line but still goes on to the commit below, which is needed
    // to close the transaction.
    if (outcome == Outcome::Done && !Record(*connection, entry, error))
        outcome = Outcome::Failed;
    // A commit or release that fails falls through to the undoing code and turns Done or Unchanged
    // into Failed.
    if (outcome != Outcome::Failed &&
        Execute(*connection, nested ? QStringLiteral("RELEASE audit_change") : QStringLiteral("COMMIT"),
                error))
        return outcome;
    // The database may have undone the transaction by itself (a full disk): then there is nothing to undo.
    SqlError ignored;
    // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE after it; the
    // outer transaction goes on with what it did before. Errors of the undoing go to `ignored`, so
    // that error keeps the reason of the first failure.
    if (nested)
        Execute(*connection, QStringLiteral("ROLLBACK TO audit_change; RELEASE audit_change"), &ignored);
    else if (connection->InTransaction())
        Execute(*connection, QStringLiteral("ROLLBACK"), &ignored);
    return Outcome::Failed;
}

Outcome RunShown(const QString& method, const Change& change) {
    SqlError error;
    const Outcome outcome = Run(change, &error);
    // The message comes after Run has ended its transaction, so a transaction Run opened itself
    // does not hold the database while the message waits.
    if (outcome == Outcome::Failed)
        ShowMethodError(method, error.message);
    return outcome;
}

bool Note(const Entry& entry, SqlError* error) {
    return Run(
               [&entry](SqlConnection&, Entry* line, SqlError*) {
                   *line = entry;
                   // Done is what makes Run write the line. The function runs no statement of its
                   // own, so the line is all this transaction holds.
                   return Outcome::Done;
               },
               error) == Outcome::Done;
}

bool NoteRestore(const DatabaseBackup::Result& result, SqlError* error) {
    const DatabaseBackup::Entry backup = DatabaseBackup::EntryOf(result.path);
    // The form of arg that takes two texts fills both places in one pass, so a path that itself
    // contains "%1" or "%2" stays as it is.
    QStringList details{QStringLiteral("从 %1 的备份恢复：%2")
                            .arg(backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 QDir::toNativeSeparators(result.path)),
                        DatabaseBackup::SummaryText(result.summary)};
    if (!result.keptPath.isEmpty())
        details << QStringLiteral("恢复前的数据库保存为：%1").arg(QDir::toNativeSeparators(result.keptPath));
    return Note({kRestoreDatabase, {}, Joined(details), {}}, error);
}

// One pass here too, so a value such as "50%2" is not taken for a place to fill. Changed("状态", "",
// "作废") gives "状态：（空） → 作废".
QString Changed(const QString& caption, const QString& before, const QString& after) {
    const auto shown = [](const QString& value) {
        return value.isEmpty() ? QStringLiteral("（空）") : value;
    };
    return QStringLiteral("%1：%2 → %3").arg(caption, shown(before), shown(after));
}

QString Joined(const QStringList& parts) {
    return parts.join(QStringLiteral("；"));
}

QString AmountText(double value) {
    return ColumnNumberText(value, 2);
}

// One list serves the select, the keys of the stored JSON and the order of the text. Lines stored
// before a column is added here lack its key, and FactsText then shows that caption with nothing
// after it.
const QStringList& FactColumns() {
    static const QStringList columns{
        QStringLiteral("ReceiptNO"),  QStringLiteral("ReceiptDate"), QStringLiteral("Status"),
        QStringLiteral("VoidReason"), QStringLiteral("StudentName"), QStringLiteral("Grade"),
        QStringLiteral("Total"),      QStringLiteral("Discount"),    QStringLiteral("Actual"),
        QStringLiteral("Prepay"),     QStringLiteral("Unpay")};
    return columns;
}

QString FactSelectList() {
    return FactColumns().join(QStringLiteral(", "));
}

// Every value goes in as text, the amounts too, since a JSON number would not keep its two
// decimals.
QJsonObject ReceiptFacts(const ResultSet& rows) {
    QJsonObject facts;
    for (const QString& column : FactColumns())
        facts.insert(column,
                     IsAmountColumn(column) ? AmountText(rows.AsFloat(column)) : rows.AsString(column));
    return facts;
}

QString FactsText(const QJsonObject& facts) {
    QStringList parts;
    // Goes by the list and not over the object, because QJsonObject sorts its keys by name and the
    // order of the columns would be lost.
    for (const QString& column : FactColumns()) {
        const QString value = facts.value(column).toString();
        // A receipt that is not void has no reason to tell.
        if (column == QLatin1String("VoidReason") && value.isEmpty())
            continue;
        parts << FactCaption(column) + QStringLiteral("：") + value;
    }
    return parts.join(QStringLiteral("，"));
}

QStringList ReadReceiptNos(const QString& stored) {
    QStringList numbers;
    for (const QJsonValue& value : ParsedArray(stored))
        numbers << value.toString();
    return numbers;
}

// An element that is not an object becomes an empty one and is not skipped, so places still match
// those in the list of receipt numbers.
QList<QJsonObject> ReadReceiptData(const QString& stored) {
    QList<QJsonObject> data;
    for (const QJsonValue& value : ParsedArray(stored))
        data << value.toObject();
    return data;
}

// Each condition adds its text and its parameter in the same step, which keeps placeholders and
// values in the same order. "where 1 = 1" lets each of them start with "and". The bounds are bound
// as texts, so their format must agree with the one LineValues stores.
Query LinesQuery(const QDate& from, const QDate& to, const QString& action) {
    Query query;
    QStringList lines{QStringLiteral("select LogTime, UserName, Action, ReceiptNos, Details, ReceiptData"),
                      QStringLiteral("from   tb_AuditLog"), QStringLiteral("where  1 = 1")};
    if (from.isValid()) {
        lines << QStringLiteral("and    LogTime >= ?");
        query.params << ReceiptList::DayBeginText(from);
    }
    if (to.isValid()) {
        lines << QStringLiteral("and    LogTime <= ?");
        query.params << ReceiptList::DayEndText(to);
    }
    if (!action.isEmpty()) {
        lines << QStringLiteral("and    Action = ?");
        query.params << action;
    }
    // By Id and not by LogTime: a line that Rewrite has stamped anew keeps its place, and lines of
    // the same second stay in the order they were written.
    lines << QStringLiteral("order  by Id desc");
    query.sql = lines.join(QLatin1Char('\n'));
    return query;
}

QList<GridColumn> Columns() {
    return {MakeGridColumn("LogTime", "时间", 170), MakeGridColumn("UserName", "操作人", 110),
            MakeGridColumn("Action", "操作", 110), MakeGridColumn("ReceiptNos", "单据编号", 260),
            MakeGridColumn("Details", "详情", 700)};
}

ResultSet ShownLines(const QDate& from, const QDate& to, const QString& action, bool* ok) {
    const Query query = LinesQuery(from, to, action);
    ResultSet lines;
    const bool read = GetQuery(lines, query.sql, query.params);
    // Reports the read alone. The result is built either way, so the grid gets its fields even
    // after a failure.
    if (ok)
        *ok = read;
    ResultSet shown;
    QStringList fields;
    for (const GridColumn& c : Columns())
        fields << c.field;
    // The whole numbers and details too, in fields no column shows, for reading a line in full.
    fields << QStringLiteral("AllReceiptNos") << QStringLiteral("AllDetails");
    ResultSetBuilder builder(shown, fields);
    const auto text = [&builder](const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        builder.AddText(utf8.constData(), int(utf8.size()));
    };
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const QStringList numbers = ReadReceiptNos(lines.AsString(QStringLiteral("ReceiptNos")));
        QString numberText = numbers.mid(0, kShownNumbers).join(QStringLiteral("、"));
        // The figure is the number of all receipts, not of those left out: 130 numbers show the
        // first 100 and then "…等 130 张".
        if (numbers.size() > kShownNumbers)
            numberText += QStringLiteral("…等 %1 张").arg(numbers.size());
        QString details = lines.AsString(QStringLiteral("Details"));
        details.replace(QLatin1Char('\n'), QStringLiteral("；"));
        if (details.size() > kShownDetails)
            details = details.left(kShownDetails) + QStringLiteral("…（双击查看全部）");
        builder.BeginRow();
        // The builder takes values by position. These must follow the order of Columns() and then
        // the two extra fields, so a column moved there has to move here too.
        text(lines.AsString(QStringLiteral("LogTime")));
        text(lines.AsString(QStringLiteral("UserName")));
        text(lines.AsString(QStringLiteral("Action")));
        text(numberText);
        text(details);
        // The stored JSON and not the joined text, since LineText parses it again; a shortened "…等
        // N 张" text would parse to no numbers.
        text(lines.AsString(QStringLiteral("ReceiptNos")));
        text(lines.AsString(QStringLiteral("Details")));
        builder.EndRow();
    }
    builder.Finish();
    return shown;
}

// receiptNos is the JSON as stored (the field AllReceiptNos), not the text the grid shows.
QString LineText(const QString& logTime, const QString& user, const QString& action,
                 const QString& receiptNos, const QString& details) {
    QStringList parts{QStringLiteral("时间：") + logTime, QStringLiteral("操作人：") + user,
                      QStringLiteral("操作：") + action};
    // A message box holds a few hundred numbers and a few pages of details; a longer line is cut there.
    constexpr int kBoxNumbers = 500;
    constexpr int kBoxDetails = 20000;
    const QStringList numbers = ReadReceiptNos(receiptNos);
    if (!numbers.isEmpty()) {
        QString list = numbers.mid(0, kBoxNumbers).join(QStringLiteral("、"));
        if (numbers.size() > kBoxNumbers)
            list += QStringLiteral("…");
        // The count goes in first and the list last, so nothing in the list can be taken for a
        // place to fill. With 620 numbers the caption says 620 and the first 500 follow.
        parts << QStringLiteral("单据编号（%1 张）：%2").arg(numbers.size()).arg(list);
    }
    parts << QStringLiteral("详情：\n") +
                 (details.size() > kBoxDetails ? details.left(kBoxDetails) + QStringLiteral("…") : details);
    return parts.join(QLatin1Char('\n'));
}

} // namespace AuditTrail
