/*
 * Stores the rows of an import grid in the database and reports what became of them. Run takes the
 * rows in order: ReadRow turns each into field values, then the handler looks for a duplicate and,
 * if there is none and the row has no problem, stores it. Counts and refused rows are gathered per
 * transaction and join the Result only after its commit, so an undone transaction leaves no trace
 * there. The remaining functions word a Result, read and write workbooks, and parse the command
 * line.
 */
#include "receipts/ImportTable.h"

#include "db/DatabaseSession.h"
#include "helpers/CommandLineOptions.h"
#include "helpers/ImportDates.h"
#include "receipts/ReceiptRecord.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"

#include <QRegularExpression>

#include <algorithm>

namespace ImportTable {

namespace {

using ImportDates::NormaliseDate;
using ImportDates::NormaliseDateTime;

constexpr int kDecimalsKept = 2;

// How the sheet's first row is named when it is imported as a row.
const QString kTitleRow = QStringLiteral("首行");

bool Execute(SqlConnection& connection, const QString& sql, SqlError* error) {
    qint64 changes = 0;
    return connection.Execute(sql, {}, &changes, error);
}

// Rolls back the open transaction, if the database has not undone it already.
void Undo(SqlConnection& connection) {
    // A separate error object, so that a failed rollback cannot overwrite the failure the caller
    // is about to report.
    SqlError unused;
    if (connection.InTransaction())
        Execute(connection, QStringLiteral("ROLLBACK"), &unused);
}

// The rows of a batch as they came out before the batch was committed.
struct Tally {
    int success = 0;
    int duplicates = 0;
    int failed = 0;
    QList<Skipped> notStored;
};

// The report as a sheet: "行号", "原因".
class NotStoredSheet : public SheetSource {
public:
    explicit NotStoredSheet(const QList<Skipped>& rows) : m_rows(rows) {}
    int RowCount() const override { return int(m_rows.size()); }
    int ColumnCount() const override { return 2; }
    QString Header(int column) const override {
        return column == 0 ? QStringLiteral("行号") : QStringLiteral("原因");
    }
    SheetCell Cell(int row, int column) const override {
        const Skipped& skipped = m_rows.at(row);
        if (column == 1)
            return SheetCell::Text(skipped.reason);
        // A number stays a number the spreadsheet can sort by; the title row has a caption.
        return skipped.number == 0 ? SheetCell::Text(RowLabel(0)) : SheetCell::Number(skipped.number);
    }

private:
    // A reference, not a copy: the list has to outlive the sheet, as it does in WriteNotStored.
    const QList<Skipped>& m_rows;
};

const QString kNoTitleOption = QStringLiteral("--no-title");
const QString kDataOption = QStringLiteral("--data");

} // namespace

// Works on decimal text throughout: "2.675" becomes 2.675000000, its integer part and first two
// decimals join to 267, the third decimal rounds that to 268, and the point goes back in to give
// "2.68".
QString CentAmountText(const QString& text) {
    // Spreadsheet programs save a number as it is shown, its integer digits grouped by commas ("3,280.00").
    // The commas go only where they group the digits by three exactly; any other comma ("0,5", "1,00") is
    // no number, as in the editor's boxes.
    static const QRegularExpression grouped(
        QStringLiteral("^-?[1-9][0-9]{0,2}(?:,[0-9]{3})+(?:\\.[0-9]*)?$"));
    QString written = text.trimmed();
    // "3,280.00" matches and loses its comma. "1,00" (two digits after the comma) and "0,500"
    // (leading zero) do not match, so their comma stays.
    if (grouped.match(written).hasMatch())
        written.remove(u',');
    // The nine-decimal text is made from the digits written, so the cent is rounded on what the cell says.
    QString canonical = CanonicalAmountText(written);
    // The sign is set aside so that rounding up the digits moves away from zero: -0.125 gives
    // -0.13.
    const bool negative = canonical.startsWith(u'-');
    if (negative)
        canonical.remove(0, 1);
    const qsizetype point = canonical.indexOf(u'.');
    QString digits = canonical.left(point) + canonical.mid(point + 1, kDecimalsKept);
    // The third decimal alone decides, since 5 or more there is at least half a cent whatever
    // follows. at() needs that digit to exist, so the canonical text must keep its nine decimals.
    if (canonical.at(point + 1 + kDecimalsKept) >= u'5')
        AddOneToDigits(digits);
    // -0.004 rounds to the digits 000; without this test it would come out as "-0.00".
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    // The point is placed counting from the right, so a carry that adds a digit does no harm:
    // 9.995 gives 999, then 1000, then "10.00".
    return (negative && !zero ? QStringLiteral("-") : QString()) +
           digits.left(digits.size() - kDecimalsKept) + u'.' + digits.right(kDecimalsKept);
}

// Reads all columns even after a problem, because Run gives the row to the duplicate test before
// it looks at row.problem.
Row ReadRow(const Columns& columns, const QStringList& cells, int number) {
    Row row;
    row.number = number;
    row.values.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column& column = columns.at(i);
        const QString cell = cells.value(i);
        QString value;
        switch (column.taking) {
        case Taking::Text:
            value = cell;
            break;
        case Taking::Trimmed:
            value = cell.trimmed();
            break;
        case Taking::Amount:
        case Taking::ItemAmount:
            value = CentAmountText(cell);
            break;
        case Taking::DateTime:
        case Taking::Date: {
            // Blanks alone count as empty. An optional date then keeps the empty value without a
            // problem; a required one goes on to the date reader, whose refusal becomes the
            // problem.
            if (cell.trimmed().isEmpty() && !column.required)
                break;
            const std::optional<QString> date =
                column.taking == Taking::Date ? NormaliseDate(cell) : NormaliseDateTime(cell);
            // Caption and cell go in through one arg() call, so a "%1" inside the cell's text is
            // not taken for a placeholder.
            if (date)
                value = *date;
            else if (row.problem.isEmpty())
                row.problem = QStringLiteral("日期无法识别：%1“%2”").arg(column.caption, cell);
            break;
        }
        }
        row.values.insert(column.field, value);
    }
    return row;
}

// Each pass of the outer loop is one transaction, the inner loop its rows. With 601 rows, the
// first a title, and the default size, the transactions cover rows 1–250, 251–500 and 501–600.
Result Run(const QList<QStringList>& rows, bool firstRowIsTitle, const Columns& columns,
           const RowHandler& handler, const Progress& progress, int batchRows) {
    Result result;
    result.total = std::max(0, int(rows.size()) - 1);
    const int first = firstRowIsTitle ? 1 : 0;
    const int toDo = std::max(0, int(rows.size()) - first);
    // With a size of zero or less the inner loop would not run, next would not advance and the
    // outer loop would never end.
    batchRows = std::max(1, batchRows);

    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection) {
        result.ok = false;
        result.error = QStringLiteral("无法打开数据库：%1").arg(error.message);
        return result;
    }

    // The database failed (not a row's values): the import stops there, every row from the open
    // transaction's first on is left out (what was committed before stays stored).
    const auto stop = [&](int from, const QString& what, const SqlError& failure) {
        result.ok = false;
        result.error = QStringLiteral("%1，%2起未导入：%3").arg(what, RowCaption(from), failure.message);
    };
    // Rows whose values the database refused and whose refusal took the whole open transaction with it:
    // reported once, left out when the transaction's rows are gone through again.
    QHash<int, QString> lostWithTransaction;
    int next = first;
    while (next < rows.size()) {
        const int batchStart = next;
        if (!Execute(*connection, connection->Dialect().BeginWrite(), &error)) {
            stop(batchStart, QStringLiteral("无法写入数据库"), error);
            break;
        }
        Tally tally;
        QList<Row> stored; // the rows this transaction stored, for the import's audit line
        bool lost = false;
        bool cancelled = false;
        std::optional<SqlError> failure;
        // The flags are tested after the increment, so next is already past the row that set one.
        // A cancel relies on this, as that row counts as done; the other two cases go back to
        // batchStart.
        for (int done = 0; next < rows.size() && done < batchRows && !lost && !cancelled && !failure;
             ++done, ++next) {
            const Row row = ReadRow(columns, rows.at(next), next);
            const auto skip = [&](const QString& reason) { tally.notStored.append({row.number, reason}); };
            const auto fail = [&](const SqlError& refused) {
                if (!refused.RefusesValues()) {
                    // A full disk, an I/O error, a read-only or damaged file: every further row would fail
                    // alike.
                    failure = refused;
                    return;
                }
                ++tally.failed;
                skip(QStringLiteral("保存失败：%1").arg(refused.message));
                // With the transaction gone, the rows stored earlier in it are gone too. The
                // reason is remembered by row number, and lost ends the inner loop so they can be
                // stored again.
                if (!connection->InTransaction()) {
                    lostWithTransaction.insert(next, tally.notStored.constLast().reason);
                    lost = true;
                }
            };
            // On a repeat pass this row is reported without being tried. Otherwise it could take
            // the transaction down every time; as it is, each repeat adds a new row to the table,
            // which bounds the repeats.
            if (lostWithTransaction.contains(next)) {
                ++tally.failed;
                skip(lostWithTransaction.value(next));
            } else if (const std::optional<QString> duplicate =
                           handler.findDuplicate(row, *connection, &error);
                       !duplicate) {
                // No value means the test itself failed, an empty text that the row is no
                // duplicate. A duplicate with an unreadable date counts as a duplicate, since the
                // problem is tested later.
                fail(error);
            } else if (!duplicate->isEmpty()) {
                ++tally.duplicates;
                skip(*duplicate);
            } else if (!row.problem.isEmpty()) {
                // Listed, but added to none of the counters: failed is kept for rows the database
                // refused.
                skip(row.problem);
            } else if (!handler.store(row, *connection, &error)) {
                fail(error);
            } else {
                ++tally.success;
                if (handler.beforeCommit)
                    stored.append(row);
            }
            // A cancel undoes nothing: the inner loop ends after this row and the open transaction
            // is committed as usual.
            if (!lost && !failure && progress && !progress(next - first + 1, toDo))
                cancelled = true;
        }
        if (failure) {
            Undo(*connection);
            stop(batchStart, QStringLiteral("保存失败"), *failure);
            break;
        }
        // If row 300 takes down the transaction of rows 251 to 500, next returns to 251: rows 251
        // to 299 are stored again, 300 is only reported, and 301 follows. The tally starts afresh,
        // so nothing counts twice.
        if (lost) {
            // The database undid this transaction: its rows are gone through again, without the refused one.
            next = batchStart;
            continue;
        }
        // The totals are added up here because result changes only after the commit. What the hook
        // writes on this connection stands or falls with the rows. It is also called with an empty
        // stored list, for instance when the batch held only duplicates.
        if (handler.beforeCommit) {
            Result soFar;
            soFar.total = result.total;
            soFar.done = next - first;
            soFar.success = result.success + tally.success;
            soFar.duplicates = result.duplicates + tally.duplicates;
            soFar.failed = result.failed + tally.failed;
            if (!handler.beforeCommit(stored, soFar, *connection, &error)) {
                const SqlError refused = error;
                Undo(*connection);
                stop(batchStart, QStringLiteral("保存失败"), refused);
                break;
            }
        }
        // A failed COMMIT can leave the transaction open on the shared connection, so it is rolled
        // back before the loop is left.
        if (!Execute(*connection, QStringLiteral("COMMIT"), &error)) {
            const SqlError refused = error;
            Undo(*connection);
            stop(batchStart, QStringLiteral("保存失败"), refused);
            break;
        }
        result.success += tally.success;
        result.duplicates += tally.duplicates;
        result.failed += tally.failed;
        result.notStored += tally.notStored;
        result.done = next - first;
        if (cancelled) {
            // A cancel answered on the last row leaves nothing out, so it is not reported as one.
            result.cancelled = next < rows.size();
            break;
        }
    }
    return result;
}

QString ResultLine(const Result& result) {
    QString line = QStringLiteral("导入结果: 总数 %1，成功 %2，重复 %3")
                       .arg(result.total)
                       .arg(result.success)
                       .arg(result.duplicates);
    // Run sets at most one of the two: a failure leaves the loop before cancelled can be set.
    if (result.cancelled)
        line += QStringLiteral("；已取消，第 %1 行起未导入").arg(result.done + 1);
    if (!result.ok)
        line += QStringLiteral("；") + result.error;
    return line;
}

QString RowCaption(int number) {
    return number == 0 ? kTitleRow : QStringLiteral("第 %1 行").arg(number);
}

QString RowLabel(int number) {
    return number == 0 ? kTitleRow : QString::number(number);
}

Sheet ReadSheet(const QString& path) {
    const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadWorkbook(path);
    return Sheet{read.ok, read.error, read.rows};
}

QString SheetFilter() {
    return SpreadsheetFiles::WorkbookFilter();
}

QString WriteNotStored(const QString& path, const QList<Skipped>& notStored) {
    const NotStoredSheet sheet(notStored);
    const QString name = QStringLiteral("未导入的行");
    // The ending is compared without regard to case; any other ending, or none, gets the .xls
    // format.
    const SpreadsheetFiles::WriteResult written = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                                                      ? SpreadsheetFiles::WriteXlsx(path, sheet, name)
                                                      : SpreadsheetFiles::WriteXls(path, sheet, name);
    return written.ok ? QString() : written.error;
}

ParsedCommand ParseCommand(const QStringList& arguments, const QString& option) {
    ParsedCommand parsed;
    const CommandLineOptions::Parsed options = CommandLineOptions::Parse(
        arguments, {{option, QStringLiteral("要导入的工作簿文件")},
                    {kNoTitleOption, QString(), false, /*flag=*/true},
                    {kDataOption, QStringLiteral("程序文件夹（其中有 Data 文件夹）")}});
    if (!options.ok) {
        parsed.error = options.error;
        return parsed;
    }
    for (const CommandLineOptions::Value& v : options.values) {
        if (v.option == option)
            parsed.command.path = v.value;
        else if (v.option == kNoTitleOption)
            parsed.command.firstRowIsTitle = false;
        else
            parsed.command.dataFolder = v.value;
    }
    // ok is still false here, and command may be partly filled, so callers have to test ok first.
    if (parsed.command.path.isEmpty()) {
        parsed.error = QStringLiteral("缺少选项 %1 和要导入的文件").arg(option);
        return parsed;
    }
    parsed.ok = true;
    return parsed;
}

QString CommandUsage(const QString& option) {
    return QStringLiteral("用法：receiptdesk %1 文件 [--no-title] [--data 程序文件夹]").arg(option);
}

QStringList ReportLines(const Result& result) {
    QStringList lines{ResultLine(result)};
    // Grid row 5 is worksheet row 6, and the title row 0 is worksheet row 1. The reason is filled
    // in last, so that a "%1" in it is not replaced by a later arg().
    for (const Skipped& skipped : result.notStored)
        lines.append(QStringLiteral("%1（工作表第 %2 行）：%3")
                         .arg(RowCaption(skipped.number))
                         .arg(skipped.number + 1)
                         .arg(skipped.reason));
    return lines;
}

} // namespace ImportTable
