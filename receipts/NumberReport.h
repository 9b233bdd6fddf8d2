#pragma once

#include "db/ResultSet.h"
#include "grid/GridColumn.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The number report ("号码核对") without widgets: for a range of receipt dates, every receipt number of the
// current numbering scheme accounted for, so that an auditor can see that none went missing. A number is
//   正常      stored and live, 作废 stored and void, 回收站 stored in the recycle bin (the three issued);
//   彻底删除  removed for good: read from the audit trail's line of the removal, with what the receipt held;
//   缺号      missing: within one day's running numbers (one group of the scheme's date piece), from the
//             lowest to the highest of the range, a running number that no receipt, bin row or removal
//             accounts for (receipts of other dates included);
//   不符合当前编号规则  stored or removed, but not made by the current scheme (another prefix or pattern,
//             an imported number): listed apart, never dropped.
// Also the command line: receiptdesk --number-report [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--data FOLDER].
namespace NumberReport {

enum class Category { Normal, Void, Binned, Purged, Missing, OffScheme };
// "正常", "作废", "回收站", "彻底删除", "缺号", "不符合当前编号规则".
QString CategoryName(Category category);

struct Row {
    QString number; // a missing run: "first ～ last" (the running numbers when the day's numbers differ
                    // in more than the running number, e.g. a pattern with the time)
    Category category = Category::Normal;
    QString receiptDate; // the receipt's date; for a missing run the day
    QString status;
    QString voidReason;
    QString pupil;
    QString grade;
    QString actual;  // 实收 with two decimals; empty for a missing run
    QString note;    // who removed it and when, how many numbers a run misses
    int numbers = 1; // the numbers the row stands for (a missing run: its length)
};

struct Counts {
    qint64 normal = 0;
    qint64 voided = 0;
    qint64 binned = 0;
    qint64 purged = 0;
    qint64 missing = 0;
    qint64 offScheme = 0;
    qint64 Issued() const { return normal + voided + binned; }
};

struct Report {
    bool ok = false;
    QString error;   // why the database could not be read, in Chinese
    QString scheme;  // the current scheme in words
    QList<Row> rows; // by day and running number; numbers of other schemes last, by number
    Counts counts;
};

// The report for receipt dates from `from` 00:00:00 to `to` 23:59:59 (an invalid date leaves that end open),
// read through the shared connection; nothing is shown.
Report Build(const QDate& from, const QDate& to);

// "已开出 N 张（正常 a，作废 v，回收站 b）；彻底删除 p 张；缺号 m 个；不符合当前编号规则 x 张".
QString CountsLine(const Counts& counts);
// The grid's columns and its rows as a result the grid shows.
QList<GridColumn> Columns();
ResultSet Rows(const Report& report);
// What the command prints: a header and one tab-separated line per row, an empty line, then one line per
// category with its count ("正常\t3" …, "已开出\tN"). Tabs and line breaks inside values become spaces.
QStringList TableLines(const Report& report);

// The command line.
struct Request {
    QDate from;
    QDate to;
    QString dataFolder;
};
struct ParsedArguments {
    bool ok = false;
    QString error;
    Request request;
};
ParsedArguments ParseArguments(const QStringList& arguments);
QString Usage();

} // namespace NumberReport
