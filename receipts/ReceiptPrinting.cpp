/*
 * Turns receipt numbers and a template path into laid-out pages, and raises the stored print
 * counter as a separate step. Prepare loads the template, has LoadDatasets query the receipts and
 * interface texts, then lays out the pages; the first step that fails sets problem and ends the
 * work. The copy mark is worked out from the stored PrintCount while the data is read, so
 * CountPrint has to run after Prepare: counting first would mark a first print as the second.
 * Numbers and user names reach the SQL as bound values.
 */
#include "receipts/ReceiptPrinting.h"

#include "db/DatabaseSession.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/DateFormats.h"
#include "report/ReportLayout.h"
#include "report/TemplateFile.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace ReceiptPrinting {

namespace {

// SQLite takes at most 999 values per statement; the counter statement binds two besides the numbers.
constexpr int kNumbersPerStatement = 997;

// A null connection skips the query, and both kinds of failure leave their text in the same
// sqlError. Rows are closed on failure so the caller is not left with a partial result.
bool Fetch(const QString& sql, const SqlParams& params, ResultSet& rows, QString* error) {
    SqlError sqlError;
    SqlConnection* connection = DatabaseSession::Connection(&sqlError);
    if (connection && connection->Query(sql, params, &rows, &sqlError))
        return true;
    rows.Close();
    if (error)
        *error = sqlError.message;
    return false;
}

// Keeps the order of the list, one parameter per number, to match the Placeholders text built for
// the same chunk.
SqlParams Bound(const QStringList& values) {
    SqlParams params;
    params.reserve(values.size());
    for (const QString& v : values)
        params.append(v);
    return params;
}

// Copies cell by cell with the stored type, so that a NULL stays NULL and a number stays a number
// in the dataset. It neither begins nor ends the row; AddDatasetRow does that and adds one more
// cell after these.
void CopyCells(const ResultSet& from, int row, ResultSetBuilder& to) {
    for (int f = 0; f < from.FieldCount(); ++f) {
        switch (from.TypeAt(row, f)) {
        case ResultSet::Type::Null:
            to.AddNull();
            break;
        case ResultSet::Type::Integer:
            to.AddInteger(from.Integer(row, f));
            break;
        case ResultSet::Type::Real:
            to.AddReal(from.Real(row, f));
            break;
        case ResultSet::Type::Text: {
            const QByteArrayView text = from.Utf8(row, f);
            to.AddText(text.data(), int(text.size()));
            break;
        }
        case ResultSet::Type::Blob: {
            const QByteArray blob = from.Blob(row, f);
            to.AddBlob(blob.constData(), int(blob.size()));
            break;
        }
        }
    }
}

void AddText(ResultSetBuilder& to, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    to.AddText(utf8.constData(), int(utf8.size()));
}

// The first occurrence decides the place: A, B, A gives A, B.
QStringList Unique(const QStringList& numbers) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& n : numbers) {
        if (!seen.contains(n)) {
            seen.insert(n);
            unique.append(n);
        }
    }
    return unique;
}

} // namespace

// The stored count is of prints already made, so a count of 2 gives "副本（第3次打印）". Zero and negative
// counts give no mark.
QString CopyMark(qint64 printCount) {
    if (printCount <= 0)
        return QString();
    return QStringLiteral("副本（第%1次打印）").arg(printCount + 1);
}

qint64 PrintCountOf(const ResultSet& rows, int row) {
    const int field = rows.FieldIndex(QStringLiteral("PrintCount"));
    return field < 0 ? 0 : qMax<qint64>(0, rows.Integer(row, field));
}

// The mark's name comes last because AddDatasetRow appends its cell after the copied ones; the two
// must change together.
QStringList DatasetFields(const QStringList& columns) {
    return columns + QStringList{kCopyMarkField};
}

void AddDatasetRow(const ResultSet& from, int row, const QString& copyMark, ResultSetBuilder& to) {
    to.BeginRow();
    CopyCells(from, row, to);
    AddText(to, copyMark);
    to.EndRow();
}

// The mode alone decides which field is read: batch mode with nothing ticked gives the message and
// does not fall back to the current receipt.
Selection SelectedReceipts(bool batch, const TReceiptMain& receipt) {
    Selection selection;
    if (batch) {
        selection.numbers = ParseQuotedList(receipt.ReceiptNos);
        if (selection.numbers.isEmpty())
            selection.message = QStringLiteral("请先在【选择】列中勾选单据");
    } else {
        if (!receipt.ReceiptNo.isEmpty())
            selection.numbers = {receipt.ReceiptNo};
        else
            selection.message = QStringLiteral("请先选择要打印的单据");
    }
    return selection;
}

bool LoadDatasets(const QStringList& numbers, Datasets& datasets, QStringList* missing, QString* error) {
    if (!Fetch(QStringLiteral("select *\nfrom tb_Translate\nwhere id = ?\n"), {2}, datasets.t, error))
        return false;

    const QStringList wanted = Unique(numbers);
    std::vector<ResultSet> chunks;
    // Positions are kept instead of pointers, since the vector may move its result sets when it
    // grows.
    QHash<QString, QPair<int, int>> found; // number → chunk, row
    // The numbers are the sole bound values here, so a chunk may use the full 999.
    for (const QStringList& chunk : ChunkValues(wanted, 999)) {
        ResultSet rows;
        const QString sql =
            QStringLiteral("select  *\nfrom  tb_ReceiptMain\nwhere 1=1\n and ReceiptNo in ( ") +
            Placeholders(int(chunk.size())) + QStringLiteral(")\n");
        if (!Fetch(sql, Bound(chunk), rows, error))
            return false;
        const int key = rows.FieldIndex(QStringLiteral("ReceiptNo"));
        // chunks.size() is read before this chunk is pushed, so it is the index the chunk is about
        // to get.
        for (int r = 0; r < rows.RecordCount(); ++r)
            found.insert(rows.Text(r, key), {int(chunks.size()), r});
        chunks.push_back(std::move(rows));
    }
    if (missing)
        missing->clear();
    // The rows in the order asked for, whatever order the database gave them in.
    const QStringList fields = chunks.empty() ? QStringList() : chunks.front().FieldNames();
    // Every chunk selects the same columns of one table, so the names of the first serve for all
    // rows. Without any chunk the dataset has just the CopyMark field.
    ResultSetBuilder builder(datasets.d, DatasetFields(fields));
    for (const QString& number : wanted) {
        const auto at = found.constFind(number);
        if (at == found.constEnd()) {
            if (missing)
                missing->append(number);
            continue;
        }
        const ResultSet& rows = chunks.at(std::size_t(at->first));
        AddDatasetRow(rows, at->second, CopyMark(PrintCountOf(rows, at->second)), builder);
    }
    builder.Finish();
    return true;
}

Prepared Prepare(const QString& templatePath, const QStringList& numbers) {
    Prepared prepared;
    const Report::TemplateReadResult read = Report::LoadTemplate(templatePath);
    if (!read.ok) {
        prepared.problem = Prepared::Problem::Template;
        prepared.error = read.error;
        return prepared;
    }
    Datasets data;
    QString error;
    if (!LoadDatasets(numbers, data, &prepared.missing, &error)) {
        prepared.problem = Prepared::Problem::Database;
        prepared.error = error;
        return prepared;
    }
    // The numbers are read back from the dataset, not taken from the argument, so they follow page
    // order without duplicates or missing receipts.
    const int key = data.d.FieldIndex(QStringLiteral("ReceiptNo"));
    for (int r = 0; r < data.d.RecordCount(); ++r)
        prepared.numbers.append(data.d.Text(r, key));
    if (prepared.numbers.isEmpty()) {
        prepared.problem = Prepared::Problem::NoReceipts;
        prepared.error =
            QStringLiteral("没有找到要打印的单据：%1").arg(prepared.missing.join(QStringLiteral("、")));
        return prepared;
    }

    // The report data holds pointers to data.d and data.t, so both must outlive the layout call.
    const Report::CompiledTemplate compiled(read.report, Report::ReportData{&data.d, &data.t});
    prepared.job.pages = compiled.LayoutAll();
    // One receipt gives "收据 A-001"; three starting with it give "收据 3 张（A-001 等）".
    prepared.job.title = prepared.numbers.size() == 1
                             ? QStringLiteral("收据 %1").arg(prepared.numbers.first())
                             : QStringLiteral("收据 %1 张（%2 等）")
                                   .arg(prepared.numbers.size())
                                   .arg(prepared.numbers.first());
    if (prepared.job.pages.isEmpty()) {
        prepared.problem = Prepared::Problem::Template;
        prepared.error = QStringLiteral("模板没有排出任何页面：%1").arg(templatePath);
    }
    return prepared;
}

// Duplicates are removed before chunking: a number repeated within one IN list is raised once, but
// in two chunks it would be raised twice. A thousand different numbers go out as statements of 997
// and 3.
bool CountPrint(const QStringList& numbers, const QString& user, const QDateTime& now) {
    // One time for the whole print, so that every receipt of a batch carries the same stamp.
    const QString time = DateTimeText(now);
    bool ok = true;
    for (const QStringList& chunk : ChunkValues(Unique(numbers), kNumbersPerStatement)) {
        const QString sql = QStringLiteral("update tb_ReceiptMain  set\n"
                                           "PrintCount    =PrintCount + 1\n"
                                           ",LastPrintMan  = ?\n"
                                           ",LastPrintTime = ?\n"
                                           " where ReceiptNo in ( ") +
                            Placeholders(int(chunk.size())) + QStringLiteral(" )\n");
        // User and time come first because their placeholders precede the IN list. ExecSQL stands
        // left of && so that the later chunks still run after one has failed; the result is then
        // false.
        ok = ExecSQL(sql, SqlParams{user, time} + Bound(chunk)) && ok;
    }
    return ok;
}

} // namespace ReceiptPrinting
