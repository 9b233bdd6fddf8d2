/*
 * Builds the receipt statistics as data: SQL text with its bound values, a result struct, and
 * tab-separated lines. RowsQuery and SumsQuery share SourceLines, so the listed receipts and the
 * sums are selected by the same conditions. Summarise runs the sums query and adds up its rows,
 * and TableLines turns that result into text; amounts stay whole fen until FenText writes them.
 * ParseArguments fills the same Filter from the command line. The placeholders are positional, so
 * each condition and its value must be appended together.
 */
#include "receipts/ReceiptStats.h"

#include "db/DatabaseSession.h"
#include "db/SqlText.h"
#include "helpers/CommandLineOptions.h"
#include "helpers/DateFormats.h"
#include "receipts/ReceiptList.h"

namespace {

// The one group column that is not a column of the table: GroupExpression cuts it from ReceiptDate
// and GroupCaption gives it a caption of its own.
const QString kMonth = QStringLiteral("Month");

const QString kStatsOption = QStringLiteral("--stats");
const QString kFromOption = QStringLiteral("--from");
const QString kToOption = QStringLiteral("--to");
const QString kStatusOption = QStringLiteral("--status");
const QString kTermOption = QStringLiteral("--term");
const QString kPaytypeOption = QStringLiteral("--paytype");
const QString kAccountantOption = QStringLiteral("--accountant");
const QString kPayeeOption = QStringLiteral("--payee");
const QString kCreatorOption = QStringLiteral("--creator");
const QString kGroupByOption = QStringLiteral("--group-by");
const QString kDataOption = QStringLiteral("--data");

// The summed amounts, in the order of the query's sum columns and of the table.
const char* const kAmountFields[] = {"Total", "Discount", "Actual", "Prepay", "Unpay"};

// " and Field = ?" with its value bound, when the filter is on.
void AddEquals(QStringList& lines, SqlParams& params, const ReceiptStats::TextFilter& filter,
               const char* field, bool trimmed) {
    // A filter that is off adds neither text nor value, which keeps the number of placeholders
    // equal to the number of parameters.
    if (!filter.enabled)
        return;
    lines << QStringLiteral(" and %1 = ?").arg(QuoteIdentifier(QString::fromLatin1(field)));
    params << (trimmed ? filter.value.trimmed() : filter.value);
}

// The live receipts that meet every switched-on filter: the "from … where …" lines.
QStringList SourceLines(const ReceiptStats::Filter& filter, SqlParams& params) {
    // Every condition below starts with "and", so this source text has to end inside a where
    // clause.
    QStringList lines{ReceiptList::LiveReceiptsSource()};
    // Receipt dates are stored as "yyyy-MM-dd HH:mm:ss" and compared as text, so each bound takes its whole
    // day.
    if (filter.beginDate.enabled) {
        lines << QStringLiteral(" and ReceiptDate >= ?");
        params << ReceiptList::DayBeginText(filter.beginDate.value);
    }
    if (filter.endDate.enabled) {
        // The end bound needs its time part: as text, a bare "2024-03-31" sorts before "2024-03-31
        // 08:00:00", and the receipts of the last day would drop out.
        lines << QStringLiteral(" and ReceiptDate <= ?");
        params << ReceiptList::DayEndText(filter.endDate.value);
    }
    // These four are compared untrimmed, so a space typed before or after the text counts.
    AddEquals(lines, params, filter.paytype, "Paytype", false);
    AddEquals(lines, params, filter.accountant, "Accountant", false);
    AddEquals(lines, params, filter.payee, "Payee", false);
    AddEquals(lines, params, filter.creator, "Creator", false);
    // A prefix match: whatever follows the day in the stored entry date (a time) does not matter. The day
    // holds only digits and '-', nothing LIKE would read as a wildcard.
    if (filter.inDate.enabled) {
        lines << QStringLiteral(" and InDate like ?");
        params << DateText(filter.inDate.value) + QLatin1Char('%');
    }
    // A term or status typed with spaces around it still finds the stored name.
    AddEquals(lines, params, filter.term, "Term", true);
    AddEquals(lines, params, filter.status, "Status", true);
    return lines;
}

// The SQL expression a group column stands for; empty for an unknown one.
QString GroupExpression(const QString& column) {
    // substr counts from 1, so "2024-03-05 10:20:00" gives "2024-03". A missing date becomes the
    // empty group.
    if (column == kMonth)
        return QStringLiteral("coalesce(substr(ReceiptDate, 1, 7), '')");
    // A column name cannot be bound as a parameter and goes into the SQL text itself, so a name
    // outside the list stops here. The empty result is what SumsQuery recognises as unknown.
    if (!ReceiptStats::GroupColumns().contains(column))
        return QString();
    return QStringLiteral("coalesce(%1, '')").arg(QuoteIdentifier(column));
}

// A value kept on one line of the tab-separated table.
QString OneLine(QString text) {
    // A tab inside a value would shift the figures after it by one column, and a line break would
    // split the row in two. Each character is replaced singly, so "\r\n" becomes two spaces.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The wording for the value an option expects, handed to CommandLineOptions::Parse together with
// the option. The last return serves the options that filter by text.
QString ValueName(const QString& option) {
    if (option == kFromOption || option == kToOption)
        return QStringLiteral("日期（yyyy-MM-dd）");
    if (option == kGroupByOption)
        return QStringLiteral("分组的列（%1）").arg(ReceiptStats::GroupColumns().join(QStringLiteral("、")));
    if (option == kDataOption)
        return QStringLiteral("程序文件夹（其中有 Data 文件夹）");
    return QStringLiteral("要查找的文字");
}

} // namespace

QList<GridColumn> ReceiptStats::Columns() {
    QList<GridColumn> columns = ReceiptList::Columns();
    columns.removeIf([](const GridColumn& c) { return c.checkBox; });
    // Until the user chooses others (and saves the layout), the footer and every group row add up the
    // amounts of the receipt, and the footer counts the receipts.
    for (GridColumn& c : columns) {
        // Field names are compared with case: the grid's field is "ReceiptNo", while the SQL
        // elsewhere writes ReceiptNO.
        if (c.field == QLatin1String("ReceiptNo"))
            c.summary = SummaryKind::Count;
        for (const char* field : kAmountFields) {
            if (c.field == QLatin1String(field))
                c.summary = SummaryKind::Sum;
        }
    }
    return columns;
}

// The select list is made from Columns() in its order, so result column i belongs to grid column
// i, and a column added to the grid is queried as well.
ReceiptStats::Query ReceiptStats::RowsQuery(const Filter& filter) {
    QStringList fields;
    for (const GridColumn& c : Columns())
        fields << c.field;
    Query query;
    QStringList lines{QStringLiteral("select ") + fields.join(QStringLiteral(", "))};
    lines << SourceLines(filter, query.params);
    query.sql = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return query;
}

// The single list behind GroupExpression, GroupCaption, ParseArguments, Usage and the error texts.
// A name added here must be a real column of the table, or get its own branch in GroupExpression
// as Month has.
QStringList ReceiptStats::GroupColumns() {
    return {QStringLiteral("Grade"),      QStringLiteral("Term"),
            QStringLiteral("Paytype"),    QStringLiteral("Creator"),
            QStringLiteral("Status"),     QStringLiteral("Payee"),
            QStringLiteral("Accountant"), kMonth};
}

QString ReceiptStats::GroupCaption(const QString& column) {
    if (column == kMonth)
        return QStringLiteral("月份");
    if (!GroupColumns().contains(column))
        return QString();
    for (const GridColumn& c : Columns()) {
        if (c.field == column)
            return c.caption;
    }
    // A group column that the grid does not show is captioned by its own name.
    return column;
}

std::optional<ReceiptStats::Query> ReceiptStats::SumsQuery(const Filter& filter, const QString& groupBy) {
    // Without grouping the expression is the SQL literal '' (two quote characters), which is not
    // an empty QString. Only an unknown column therefore fails the test below.
    const QString group = groupBy.isEmpty() ? QStringLiteral("''") : GroupExpression(groupBy);
    if (group.isEmpty())
        return std::nullopt;
    // Each amount is rounded to the fen, halves away from zero; the cast makes the sum one of 64-bit
    // integers.
    const SqlDialect& dialect = DatabaseSession::Dialect();
    // Summarise reads these columns by position: 0 is the group, 1 the count, 2 to 6 the sums in
    // the order of kAmountFields. Change both places together.
    QStringList columns{group + QStringLiteral(" as GroupValue"), QStringLiteral("count(*) as Receipts")};
    // Rounding has to come before the cast: 0.29 * 100 is 28.999999999999996 in binary, which a
    // cast that cuts off decimals would make 28 instead of 29. The coalesce turns the null sum of
    // no rows into 0.
    for (const char* field : kAmountFields)
        columns << QStringLiteral("coalesce(sum(cast(%1 as bigint)), 0) as Sum%2")
                       .arg(dialect.RoundHalfAway(QuoteIdentifier(QString::fromLatin1(field)) +
                                                  QStringLiteral(" * 100")),
                            QString::fromLatin1(field));
    Query query;
    QStringList lines{QStringLiteral("select ") + columns.join(QStringLiteral(", "))};
    lines << SourceLines(filter, query.params);
    // Without "group by" the aggregates return exactly one row even when no receipt matches; with
    // it, no match means no rows.
    if (!groupBy.isEmpty())
        lines << QStringLiteral("group by GroupValue") << QStringLiteral("order by GroupValue");
    query.sql = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return query;
}

// Adds the figures only. The group name is left alone, so the grand total has none and TableLines
// supplies its label.
void ReceiptStats::Sums::Add(const Sums& other) {
    count += other.count;
    total += other.total;
    discount += other.discount;
    actual += other.actual;
    prepay += other.prepay;
    unpay += other.unpay;
}

// ok stays false until every row has been read, so each early return is a failure with its error
// set.
ReceiptStats::Result ReceiptStats::Summarise(const Filter& filter, const QString& groupBy) {
    Result result;
    const std::optional<Query> query = SumsQuery(filter, groupBy);
    if (!query) {
        result.error = QStringLiteral("不能按 %1 分组，可用的列：%2")
                           .arg(groupBy, GroupColumns().join(QStringLiteral("、")));
        return result;
    }
    // The shared connection directly rather than GetQuery: a failure is this call's answer, not a message
    // box.
    ResultSet rows;
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    // The same error object serves both steps, so the message below tells of a failed connection
    // as well as of a failed query.
    if (!connection || !connection->Query(query->sql, query->params, &rows, &error)) {
        result.error = QStringLiteral("无法统计收据：%1").arg(error.message);
        return result;
    }
    for (int r = 0; r < rows.RecordCount(); ++r) {
        Sums sums;
        sums.group = rows.Text(r, 0);
        sums.count = rows.Integer(r, 1);
        sums.total = rows.Integer(r, 2);
        sums.discount = rows.Integer(r, 3);
        sums.actual = rows.Integer(r, 4);
        sums.prepay = rows.Integer(r, 5);
        sums.unpay = rows.Integer(r, 6);
        // The grand total is added up from the rows just read, not queried separately, so it
        // agrees with the groups shown.
        result.total.Add(sums);
        result.groups.append(sums);
    }
    result.ok = true;
    return result;
}

QString ReceiptStats::FenText(qint64 fen) {
    const QString sign = fen < 0 ? QStringLiteral("-") : QString();
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
    // counterpart does not fit the signed type. For -1205 the magnitude is 1205, written as "12",
    // "." and "05" behind the sign.
    const quint64 magnitude = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    return sign + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QStringList ReceiptStats::TableLines(const Result& result, const QString& groupBy) {
    const auto line = [](const QString& first, const Sums& sums) {
        return QStringList{OneLine(first),         QString::number(sums.count), FenText(sums.total),
                           FenText(sums.discount), FenText(sums.actual),        FenText(sums.prepay),
                           FenText(sums.unpay)}
            .join(QLatin1Char('\t'));
    };
    QStringList header{groupBy.isEmpty() ? QStringLiteral("范围") : GroupCaption(groupBy),
                       QStringLiteral("张数")};
    // The outer loop runs over the amounts, so the captions follow the order of the figures in
    // each line, whatever order the grid has.
    for (const char* field : kAmountFields) {
        for (const GridColumn& c : Columns()) {
            if (c.field == QLatin1String(field))
                header << c.caption;
        }
    }
    QStringList lines{header.join(QLatin1Char('\t'))};
    // An ungrouped result prints its single row and then the same figures as the total; a grouped
    // result without matches prints only the header and a total of zeros.
    for (const Sums& sums : result.groups)
        lines << line(groupBy.isEmpty() ? QStringLiteral("全部单据") : sums.group, sums);
    lines << line(QStringLiteral("合计"), result.total);
    return lines;
}

QString ReceiptStats::Usage() {
    return QStringLiteral("用法：receiptdesk --stats [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--status 状态] "
                          "[--term 学期] [--paytype 收款方式] [--accountant 会计] [--payee 收款人] "
                          "[--creator 制单人] [--group-by %1] [--data 程序文件夹]")
        .arg(GroupColumns().join(QLatin1Char('|')));
}

ReceiptStats::ParsedArguments ReceiptStats::ParseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    // Returns a copy of parsed as filled so far, so after a failure the request may be half set
    // and only error is meaningful.
    const auto fail = [&parsed](const QString& error) {
        parsed.ok = false;
        parsed.error = error;
        return parsed;
    };
    // The mode's own option takes no value; the others are read as every mode reads them.
    QStringList rest;
    int statsSeen = 0;
    for (const QString& argument : arguments) {
        if (argument == kStatsOption)
            ++statsSeen;
        else if (argument.startsWith(kStatsOption + QLatin1Char('=')))
            return fail(QStringLiteral("选项 %1 后面不带值：%2").arg(kStatsOption, argument));
        else
            rest << argument;
    }
    if (statsSeen == 0)
        return fail(QStringLiteral("缺少选项 %1").arg(kStatsOption));
    if (statsSeen > 1)
        return fail(QStringLiteral("选项 %1 只能给一次").arg(kStatsOption));

    QList<CommandLineOptions::Option> known;
    for (const QString& option :
         {kFromOption, kToOption, kStatusOption, kTermOption, kPaytypeOption, kAccountantOption, kPayeeOption,
          kCreatorOption, kGroupByOption, kDataOption})
        known.append({option, ValueName(option)});
    const CommandLineOptions::Parsed options = CommandLineOptions::Parse(rest, known);
    if (!options.ok)
        return fail(options.error);

    Request& request = parsed.request;
    Filter& filter = request.filter;
    // The pointers lead into parsed, so storing through them fills the request directly. A new
    // text option needs an entry here and one in the known list above.
    const QList<std::pair<QString, TextFilter*>> texts{
        {kStatusOption, &filter.status},   {kTermOption, &filter.term},
        {kPaytypeOption, &filter.paytype}, {kAccountantOption, &filter.accountant},
        {kPayeeOption, &filter.payee},     {kCreatorOption, &filter.creator}};
    for (const CommandLineOptions::Value& v : options.values) {
        if (v.option == kDataOption) {
            request.dataFolder = v.value;
        } else if (v.option == kGroupByOption) {
            // The names SumsQuery would refuse are refused here already, before any query is
            // built; an empty value is refused too.
            if (!GroupColumns().contains(v.value))
                return fail(QStringLiteral("不能按 %1 分组，可用的列：%2")
                                .arg(v.value, GroupColumns().join(QStringLiteral("、"))));
            request.groupBy = v.value;
        } else if (v.option == kFromOption || v.option == kToOption) {
            QString error;
            const QDate date = CommandLineOptions::ReadDate(v, &error);
            if (!date.isValid())
                return fail(error);
            DateFilter& target = v.option == kFromOption ? filter.beginDate : filter.endDate;
            target.enabled = true;
            target.value = date;
        } else {
            for (const auto& [option, target] : texts) {
                if (option == v.option) {
                    target->enabled = true;
                    target->value = v.value;
                }
            }
        }
    }
    // Checked after the loop because the two dates may come in either order. An invalid QDate
    // stands for a bound that was not given.
    if (const QString problem =
            CommandLineOptions::DateRangeProblem(filter.beginDate.enabled ? filter.beginDate.value : QDate(),
                                                 filter.endDate.enabled ? filter.endDate.value : QDate());
        !problem.isEmpty())
        return fail(problem);
    parsed.ok = true;
    return parsed;
}
