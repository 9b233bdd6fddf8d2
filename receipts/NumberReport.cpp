/*
 * Accounts for the receipt numbers of a date range, as a grid table, as text lines and from the
 * command line. Build reads the numbering scheme, collects by group every number ever accounted
 * for, places the receipts of the range, and then derives the missing runs from the gaps between
 * them. Numbers the scheme cannot parse are still listed, in a category of their own. Rows and
 * TableLines only present a finished Report, and both must keep to the column order given by
 * Columns.
 */
#include "receipts/NumberReport.h"

#include "db/DatabaseSession.h"
#include "helpers/CommandLineOptions.h"
#include "helpers/DateFormats.h"
#include "receipts/AuditTrail.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptNumbering.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace NumberReport {

namespace {

// ParseArguments tells the options apart by these constants. Usage spells the same names out in
// its text, so a renamed option has to be changed there too.
const QString kReportOption = QStringLiteral("--number-report");
const QString kFromOption = QStringLiteral("--from");
const QString kToOption = QStringLiteral("--to");
const QString kDataOption = QStringLiteral("--data");

// The numbers of one group of the scheme (one day) that are accounted for: every stored receipt and every
// receipt removed for good, whatever its date.
struct Group {
    std::map<qint64, int> runnings; // running number → the digits it is written with
    QSet<QString> fixedParts;       // the prefix and date piece the group's numbers are written with
};

// A row with what orders it: the scheme's numbers by group and running number, the others after them.
struct Placed {
    Row row;
    std::optional<ReceiptNoScheme::Parts> parts;
};

// Strict ordering for the sort in Build. Running numbers are compared as numbers, so 9 comes
// before 10 even when they are written without padding. Numbers outside the scheme have no such
// order and are compared as text, after all the others.
bool Before(const Placed& a, const Placed& b) {
    if (bool(a.parts) != bool(b.parts))
        return bool(a.parts);
    if (!a.parts)
        return a.row.number < b.row.number;
    if (a.parts->group != b.parts->group)
        return a.parts->group < b.parts->group;
    return a.parts->running < b.parts->running;
}

// A tab inside a value would add a column to the text table and a line break would split the row,
// so each becomes a space.
QString Flat(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Compares as text, which works because the dates are stored in a form that sorts by time; the
// same bound texts serve as parameters in Build's SQL. An invalid date leaves that side open.
bool InRange(const QString& receiptDate, const QDate& from, const QDate& to) {
    return (!from.isValid() || receiptDate >= ReceiptList::DayBeginText(from)) &&
           (!to.isValid() || receiptDate <= ReceiptList::DayEndText(to));
}

// The rows of the missing runs of one group: the running numbers from the lowest to the highest of the
// range's numbers that the group does not account for.
QList<Placed> MissingRuns(const ReceiptNoScheme::Parts& sample, qint64 lowest, qint64 highest,
                          const Group& group) {
    // Walks neighbouring pairs of accounted numbers and reports each hole between them. With 3, 4,
    // 7 and 10 and the limits 3 and 10, the pair 4 and 7 gives 5 to 6 and the pair 7 and 10 gives
    // 8 to 9.
    QList<Placed> runs;
    // A full number can be written only if the whole group shares one fixed part. With several it
    // is unknown which one a missing number would have had, so only the running number is given.
    const bool oneFixedPart = group.fixedParts.size() == 1;
    const auto written = [&](qint64 running, int digits) {
        return oneFixedPart ? sample.fixed + PadReceiptNumber(running, digits) : QString::number(running);
    };
    auto it = group.runnings.lower_bound(lowest);
    while (it != group.runnings.end() && it->first < highest) {
        const auto next = std::next(it);
        // The highest number of the range need not be in the map, since the two come from separate
        // queries; without this check the next entry would be read past the end.
        if (next == group.runnings.end())
            break;
        if (next->first > it->first + 1) {
            const qint64 first = it->first + 1;
            const qint64 last = next->first - 1;
            Placed placed;
            Row& row = placed.row;
            row.category = Category::Missing;
            // Both ends take the digit count of the number just below the gap.
            row.number = written(first, it->second);
            if (last > first)
                row.number += QStringLiteral(" ～ ") + written(last, it->second);
            if (!oneFixedPart)
                row.number = QStringLiteral("第 %1 号").arg(row.number);
            row.receiptDate = sample.day.isValid() ? DateText(sample.day) : sample.group;
            // Capped because the field is an int; the note below gives the exact count.
            row.numbers = int(std::min<qint64>(last - first + 1, std::numeric_limits<int>::max()));
            row.note = QStringLiteral("缺 %1 个号").arg(last - first + 1);
            placed.parts = sample;
            // The run is sorted by its first missing number: a run 5 to 6 lands between 4 and 7.
            placed.parts->running = first;
            runs << placed;
        }
        it = next;
    }
    return runs;
}

} // namespace

// The switch has no default, so a compiler can warn when a new category lacks a name. The return
// after it serves values outside the enum.
QString CategoryName(Category category) {
    switch (category) {
    case Category::Normal:
        return QStringLiteral("正常");
    case Category::Void:
        return QStringLiteral("作废");
    case Category::Binned:
        return QStringLiteral("回收站");
    case Category::Purged:
        return QStringLiteral("彻底删除");
    case Category::Missing:
        return QStringLiteral("缺号");
    case Category::OffScheme:
        return QStringLiteral("不符合当前编号规则");
    }
    return QString();
}

// Any failed query abandons the whole report, because numbers that were not read would otherwise
// show up as missing. Rows and counts are filled at the very end, so a failed report has none.
Report Build(const QDate& from, const QDate& to) {
    Report report;
    SqlError error;
    // Captures error by reference, so it reports whatever the most recent failing call put there.
    const auto failed = [&report, &error] {
        report.ok = false;
        report.error = QStringLiteral("无法读取数据库：%1").arg(error.message);
        return report;
    };
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection)
        return failed();

    ResultSet settings;
    if (!connection->Query(QStringLiteral("select CustomText, FormatDate, NumLong\nfrom   tb_ReceiptNO"), {},
                           &settings, &error))
        return failed();
    settings.First();
    const QString prefix = settings.AsString(QStringLiteral("CustomText")).trimmed();
    const QString pattern = settings.AsString(QStringLiteral("FormatDate"));
    // All three values go into one arg call. Chained calls would replace again inside a prefix
    // that itself contains something like %2.
    report.scheme = QStringLiteral("当前编号规则：文本前缀“%1”，日期格式“%2”，递增数长度 %3")
                        .arg(prefix, pattern, settings.AsString(QStringLiteral("NumLong")));
    const ReceiptNoScheme scheme(prefix, pattern, int(settings.AsInteger(QStringLiteral("NumLong"))));

    QHash<QString, Group> groups;
    // Enters a number into its group and ignores those the scheme cannot parse. A running number
    // met twice keeps the digit count of its first occurrence, since emplace does not overwrite.
    const auto account = [&](const QString& number, const QString& receiptDate) {
        if (const std::optional<ReceiptNoScheme::Parts> parts = scheme.Parse(number, ReadDate(receiptDate))) {
            Group& group = groups[parts->group];
            group.runnings.emplace(parts->running, parts->digits);
            group.fixedParts.insert(parts->fixed);
        }
    };
    ResultSet numbers;
    // Read without the date range on purpose. A group's number can belong to a receipt dated
    // outside the range; left out here, it would be reported as missing. Receipts in the recycle
    // bin count too. Columns are read by position below, so their order matters.
    if (!connection->Query(QStringLiteral("select ReceiptNO, ReceiptDate from tb_ReceiptMain"), {}, &numbers,
                           &error))
        return failed();
    for (int row = 0; row < numbers.RecordCount(); ++row)
        account(numbers.Text(row, 0), numbers.Text(row, 1));

    QList<Placed> placed;
    // Parses before the row is moved away. A number outside the scheme loses its earlier category,
    // so a void receipt with such a number is counted as OffScheme and not as Void, while its
    // status and note stay visible.
    const auto place = [&](Row row) {
        Placed p;
        p.parts = scheme.Parse(row.number, ReadDate(row.receiptDate));
        p.row = std::move(row);
        if (!p.parts)
            p.row.category = Category::OffScheme;
        placed << p;
    };

    // The stored receipts of the range.
    QString sql = QStringLiteral("select ReceiptNO, ReceiptDate, Status, VoidReason, coalesce(IsDeleted, 0) "
                                 "as Binned, DeleteTime, Deleter, StudentName, Grade, Actual\n"
                                 "from   tb_ReceiptMain\nwhere  1 = 1");
    SqlParams params;
    if (from.isValid()) {
        sql += QStringLiteral("\nand    ReceiptDate >= ?");
        params << ReceiptList::DayBeginText(from);
    }
    if (to.isValid()) {
        sql += QStringLiteral("\nand    ReceiptDate <= ?");
        params << ReceiptList::DayEndText(to);
    }
    ResultSet stored;
    if (!connection->Query(sql, params, &stored, &error))
        return failed();
    for (stored.First(); !stored.Eof(); stored.Next()) {
        Row row;
        row.number = stored.AsString(QStringLiteral("ReceiptNO"));
        row.receiptDate = stored.AsString(QStringLiteral("ReceiptDate"));
        row.status = stored.AsString(QStringLiteral("Status"));
        row.voidReason = stored.AsString(QStringLiteral("VoidReason"));
        row.pupil = stored.AsString(QStringLiteral("StudentName"));
        row.grade = stored.AsString(QStringLiteral("Grade"));
        row.actual = AuditTrail::AmountText(stored.AsFloat(QStringLiteral("Actual")));
        // The bin is tested first, so a void receipt in the recycle bin counts once, as Binned.
        // The coalesce in the query makes an empty IsDeleted mean not deleted.
        if (stored.AsInteger(QStringLiteral("Binned")) == 1) {
            row.category = Category::Binned;
            row.note = QStringLiteral("在回收站中，%1 由 %2 删除")
                           .arg(stored.AsString(QStringLiteral("DeleteTime")),
                                stored.AsString(QStringLiteral("Deleter")));
        } else {
            row.category = row.status == ReceiptList::VoidStatus() ? Category::Void : Category::Normal;
        }
        place(row);
    }

    // The receipts removed for good, as the audit trail kept them.
    ResultSet removals;
    if (!connection->Query(QStringLiteral("select LogTime, UserName, ReceiptNos, ReceiptData\n"
                                          "from   tb_AuditLog\nwhere  Action = ?\norder  by Id"),
                           {AuditTrail::kRemoveForGood}, &removals, &error))
        return failed();
    for (removals.First(); !removals.Eof(); removals.Next()) {
        // One removal entry can hold several receipts, and each becomes a row of its own.
        for (const QJsonObject& facts :
             AuditTrail::ReadReceiptData(removals.AsString(QStringLiteral("ReceiptData")))) {
            Row row;
            row.receiptDate = facts.value(QStringLiteral("ReceiptDate")).toString();
            // Done before the range check for the same reason as the unfiltered query above: a
            // purged receipt of another date still explains its number. If 5 was purged under a
            // date outside the range, 4 and 6 inside it show no gap.
            account(facts.value(QStringLiteral("ReceiptNO")).toString(), row.receiptDate);
            if (!InRange(row.receiptDate, from, to))
                continue;
            row.category = Category::Purged;
            row.number = facts.value(QStringLiteral("ReceiptNO")).toString();
            // toString gives an empty text for an absent field or one that is not a JSON string,
            // so incomplete facts leave empty cells.
            row.status = facts.value(QStringLiteral("Status")).toString();
            row.voidReason = facts.value(QStringLiteral("VoidReason")).toString();
            row.pupil = facts.value(QStringLiteral("StudentName")).toString();
            row.grade = facts.value(QStringLiteral("Grade")).toString();
            row.actual = facts.value(QStringLiteral("Actual")).toString();
            row.note = QStringLiteral("%1 由 %2 彻底删除")
                           .arg(removals.AsString(QStringLiteral("LogTime")),
                                removals.AsString(QStringLiteral("UserName")));
            place(row);
        }
    }

    // The missing runs of each group the range has numbers of, between its lowest and highest.
    struct Span {
        ReceiptNoScheme::Parts sample;
        qint64 lowest = 0;
        qint64 highest = 0;
    };
    std::map<QString, Span> spans;
    for (const Placed& p : std::as_const(placed)) {
        if (!p.parts)
            continue;
        // try_emplace inserts only for the first number of a group, which also becomes the sample;
        // later ones just widen the limits. The numbers 5, 2 and 9 give 2 to 9. Anything missing
        // below the lowest or above the highest is not reported.
        const auto [it, added] =
            spans.try_emplace(p.parts->group, Span{*p.parts, p.parts->running, p.parts->running});
        it->second.lowest = std::min(it->second.lowest, p.parts->running);
        it->second.highest = std::max(it->second.highest, p.parts->running);
    }
    // Runs after the loop over placed has ended, because it appends to that same list. Missing
    // rows bypass place, as they already carry their parts and a text that need not parse as one
    // number.
    for (const auto& [key, span] : spans)
        placed << MissingRuns(span.sample, span.lowest, span.highest, groups.value(key));

    // Stable, so rows that compare equal stay in the order they were placed: a stored receipt
    // before a purged one with the same number.
    std::stable_sort(placed.begin(), placed.end(), Before);
    for (const Placed& p : std::as_const(placed)) {
        switch (p.row.category) {
        case Category::Normal:
            ++report.counts.normal;
            break;
        case Category::Void:
            ++report.counts.voided;
            break;
        case Category::Binned:
            ++report.counts.binned;
            break;
        case Category::Purged:
            ++report.counts.purged;
            break;
        case Category::Missing:
            // A row stands for a whole run, so the size of the run is added: a row for 5 to 6 adds
            // 2, where the other categories add 1 per row.
            report.counts.missing += p.row.numbers;
            break;
        case Category::OffScheme:
            ++report.counts.offScheme;
            break;
        }
        report.rows << p.row;
    }
    report.ok = true;
    return report;
}

// The arguments fill %1 to %7 in order, so a new figure has to be added at the same position in
// both the text and the chain. Chaining is harmless here because plain numbers contain no
// placeholders.
QString CountsLine(const Counts& counts) {
    return QStringLiteral("已开出 %1 张（正常 %2，作废 %3，回收站 %4）；彻底删除 %5 张；缺号 %6 个；"
                          "不符合当前编号规则 %7 张")
        .arg(counts.Issued())
        .arg(counts.normal)
        .arg(counts.voided)
        .arg(counts.binned)
        .arg(counts.purged)
        .arg(counts.missing)
        .arg(counts.offScheme);
}

// The order of this list is binding for Rows and TableLines, which write their cells by position.
QList<GridColumn> Columns() {
    return {MakeGridColumn("ReceiptNo", "单据编号", 170),
            MakeGridColumn("Category", "类别", 140),
            MakeGridColumn("ReceiptDate", "制单日期", 160),
            MakeGridColumn("Status", "单据状态", 90),
            MakeGridColumn("VoidReason", "作废原因", 150),
            MakeGridColumn("StudentName", "姓名", 90),
            MakeGridColumn("Grade", "班级", 90),
            MakeGridColumn("Actual", "实收", 100, 2),
            MakeGridColumn("Note", "说明", 340)};
}

// Takes the field names from Columns, then adds nine cells per row in that order. Leaving a cell
// out would shift the values after it into the wrong columns.
ResultSet Rows(const Report& report) {
    ResultSet result;
    QStringList fields;
    for (const GridColumn& column : Columns())
        fields << column.field;
    ResultSetBuilder builder(result, fields);
    const auto text = [&builder](const QString& value) {
        // Kept in a local so that the buffer behind the pointer lives until the call returns.
        const QByteArray utf8 = value.toUtf8();
        builder.AddText(utf8.constData(), int(utf8.size()));
    };
    for (const Row& row : report.rows) {
        builder.BeginRow();
        text(row.number);
        text(CategoryName(row.category));
        text(row.receiptDate);
        text(row.status);
        text(row.voidReason);
        text(row.pupil);
        text(row.grade);
        // A missing run has no amount and gets a null, which keeps it distinct from a real amount
        // of 0.
        if (row.actual.isEmpty())
            builder.AddNull();
        else
            builder.AddReal(row.actual.toDouble());
        text(row.note);
        builder.EndRow();
    }
    builder.Finish();
    return result;
}

// Tab-separated lines: captions, one line per row, an empty line, then a second small table with
// the counts. Free text goes through Flat; the category name and the amount are written as they
// are.
QStringList TableLines(const Report& report) {
    QStringList header;
    for (const GridColumn& column : Columns())
        header << column.caption;
    QStringList lines{header.join(QLatin1Char('\t'))};
    for (const Row& row : report.rows)
        lines << QStringList{Flat(row.number),      CategoryName(row.category),
                             Flat(row.receiptDate), Flat(row.status),
                             Flat(row.voidReason),  Flat(row.pupil),
                             Flat(row.grade),       row.actual,
                             Flat(row.note)}
                     .join(QLatin1Char('\t'));
    const Counts& c = report.counts;
    lines << QString() << QStringLiteral("类别\t个数");
    // Pairs each category with its count so that the names come from CategoryName and match those
    // in the rows above. A new category needs an entry here as well.
    const std::pair<Category, qint64> counts[] = {
        {Category::Normal, c.normal}, {Category::Void, c.voided},     {Category::Binned, c.binned},
        {Category::Purged, c.purged}, {Category::Missing, c.missing}, {Category::OffScheme, c.offScheme}};
    for (const auto& [category, count] : counts)
        lines << CategoryName(category) + QLatin1Char('\t') + QString::number(count);
    lines << QStringLiteral("已开出\t%1").arg(c.Issued());
    return lines;
}

// Stops at the first problem and returns its message. The ok flag is set only on the last step, so
// a caller must check it before using a request that may be half filled.
ParsedArguments ParseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    const CommandLineOptions::Parsed options = CommandLineOptions::Parse(
        arguments, {{kReportOption, QString(), false, /*flag=*/true},
                    {kFromOption, QStringLiteral("日期（yyyy-MM-dd）")},
                    {kToOption, QStringLiteral("日期（yyyy-MM-dd）")},
                    {kDataOption, QStringLiteral("程序文件夹（其中有 Data 文件夹）")}});
    if (!options.ok) {
        parsed.error = options.error;
        return parsed;
    }
    bool named = false;
    for (const CommandLineOptions::Value& v : options.values) {
        if (v.option == kReportOption) {
            named = true;
        } else if (v.option == kDataOption) {
            parsed.request.dataFolder = v.value;
        } else {
            QString error;
            // Reached by the two date options alone, as the other two are handled above. An option
            // that is not given leaves its date invalid, which Build takes as an open side.
            const QDate date = CommandLineOptions::ReadDate(v, &error);
            if (!date.isValid()) {
                parsed.error = error;
                return parsed;
            }
            (v.option == kFromOption ? parsed.request.from : parsed.request.to) = date;
        }
    }
    // Checked after the loop because the flag may stand anywhere among the arguments.
    if (!named) {
        parsed.error = QStringLiteral("缺少选项 %1").arg(kReportOption);
        return parsed;
    }
    // An empty text means the range is acceptable, so it decides both the error and the result.
    parsed.error = CommandLineOptions::DateRangeProblem(parsed.request.from, parsed.request.to);
    parsed.ok = parsed.error.isEmpty();
    return parsed;
}

QString Usage() {
    return QStringLiteral(
        "用法：receiptdesk --number-report [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--data 程序文件夹]");
}

} // namespace NumberReport
