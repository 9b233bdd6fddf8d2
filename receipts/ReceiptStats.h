#pragma once

#include "db/SqlConnection.h"
#include "grid/GridColumn.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The statistics of the receipts without widgets: the nine filters, the query of the matching receipts,
// their count and sums exact to the cent (also per group), and the command line that prints them:
// receiptdesk --stats [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--status S] [--term T] [--paytype P]
// [--accountant A] [--payee P] [--creator C] [--group-by COLUMN] [--data FOLDER].
namespace ReceiptStats {

// One filter: a condition that counts only while it is switched on.
struct DateFilter {
    bool enabled = false;
    QDate value; // must be valid while enabled
};
struct TextFilter {
    bool enabled = false;
    QString value;
};

// The nine filters of the statistics, every one off by default. Receipts in the recycle bin never count.
struct Filter {
    DateFilter beginDate;  // 制单日期: ReceiptDate at or after that day 00:00:00
    DateFilter endDate;    // 结束日期: ReceiptDate at or before that day 23:59:59
    DateFilter inDate;     // 入园日期: InDate begins with that date as yyyy-MM-dd
    TextFilter paytype;    // 收款方式: Paytype equals the text (the ticked names joined by "、")
    TextFilter accountant; // 会计: Accountant equals the text exactly, spaces included
    TextFilter term;       // 学期: Term equals the text without surrounding spaces
    TextFilter payee;      // 收款人: Payee equals the text
    TextFilter creator;    // 制单人: Creator equals the text
    TextFilter status;     // 单据状态: Status equals the text without surrounding spaces
};

struct Query {
    QString sql;
    SqlParams params; // the filter values, in the order of their placeholders
};

// The columns of the statistics grid: the receipt list's, without its tick column. The footer counts the
// receipts and adds up Total, Discount, Actual, Prepay and Unpay until a saved layout says otherwise.
QList<GridColumn> Columns();
// The matching receipts with those columns, in the order the database gives them.
Query RowsQuery(const Filter& filter);

// The columns the sums can be grouped by: the receipt's text columns and "Month" (yyyy-MM of ReceiptDate).
QStringList GroupColumns(); // Grade, Term, Paytype, Creator, Status, Payee, Accountant, Month
// The caption of a group column ("班级", …, "月份"); empty for anything else.
QString GroupCaption(const QString& column);
// One row per group (ordered by the group value; a missing value and an empty one are the same group), or
// one row for all receipts when groupBy is empty: the group value, the receipt count and the five sums in
// whole fen. Each stored amount is rounded to the fen on its own (half away from zero) before it is added,
// so no floating-point error builds up over many receipts. Nothing (no query) for an unknown group column.
std::optional<Query> SumsQuery(const Filter& filter, const QString& groupBy);

// The figures of a group; amounts in fen.
struct Sums {
    QString group;
    qint64 count = 0;
    qint64 total = 0;
    qint64 discount = 0;
    qint64 actual = 0;
    qint64 prepay = 0;
    qint64 unpay = 0;

    void Add(const Sums& other);
};

struct Result {
    bool ok = false;
    QString error; // a database error or an unknown group column, in Chinese
    QList<Sums> groups;
    Sums total; // the groups added up
};
// Runs SumsQuery through the shared connection; a failure comes back in error and is shown to no one.
Result Summarise(const Filter& filter, const QString& groupBy);

// An amount in fen written with two decimals: 123456 → "1234.56", -5 → "-0.05".
QString FenText(qint64 fen);
// The result as tab-separated lines: a header (the group's caption or "范围", "张数", "应收", "减免", "实收",
// "预付", "未收"), one line per group (or "全部单据" for all), then "合计". Tabs and line breaks inside a
// group value become spaces.
QStringList TableLines(const Result& result, const QString& groupBy);

// What the command line asks for.
struct Request {
    Filter filter;
    QString groupBy;    // empty: no grouping
    QString dataFolder; // the program folder holding Data/; empty: the folder of the executable
};
struct ParsedArguments {
    bool ok = false;
    QString error; // one line in Chinese naming the offending argument
    Request request;
};
// Reads the arguments that follow the program's name (--stats among them, without a value). Every other
// option takes its value as the next argument or after '=' and may be given once; dates are exactly
// yyyy-MM-dd and must exist; --group-by takes one of GroupColumns(). Each option given switches its filter
// on; the entry date has no option.
ParsedArguments ParseArguments(const QStringList& arguments);
// One line showing how the command is written.
QString Usage();

} // namespace ReceiptStats
