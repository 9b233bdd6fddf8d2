#pragma once

#include "db/SqlConnection.h"
#include "grid/GridColumn.h"
#include "receipts/AuditTrail.h"
#include "receipts/ReceiptVersion.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The receipt list without widgets: its columns, its query, the quick date choices and the statements that
// change a receipt's status or move receipts to the recycle bin.
namespace ReceiptList {

// The columns of the receipt list (field, caption, width): 选择, 序号 (hidden), 单据状态, 作废原因 …
// 最后修改单据时间.
QList<GridColumn> Columns();
// The fields of those columns, for a query that selects only what the list can show.
QStringList Fields();

// The quick date choices of the list, in order.
enum class QuickChoice { All, Today, Last7Days, Last30Days, ThisMonth, LastMonth, ThisYear };
QStringList QuickChoiceNames(); // "全部单据", "今天", "近7天", "近30天", "本月", "上月", "今年"
// The dates the two pickers take for a choice at `now` (All leaves them: the given dates come back).
struct DateRange {
    QDateTime begin;
    QDateTime end;
};
DateRange QuickChoiceRange(QuickChoice choice, const QDateTime& now, const DateRange& current);

// The source of every query over live receipts: the receipt table, rows not in the recycle bin ("from … where
// …" lines, to which conditions are added with " and …").
QString LiveReceiptsSource();
// The bounds of a receipt-date range as stored text: the first and the last second of a day.
QString DayBeginText(const QDate& day); // "yyyy-MM-dd 00:00:00"
QString DayEndText(const QDate& day);   // "yyyy-MM-dd 23:59:59"

// The list query: live receipts (not in the recycle bin), newest first, with the list's columns. With a date
// range the receipt dates from begin's day 00:00:00 to end's day 23:59:59; with a status only that status.
struct Query {
    QString sql;
    SqlParams params;
    QString beginBound; // "'yyyy-MM-dd 00:00:00'", the quoted bounds as the current receipt keeps them
    QString endBound;
};
Query ListQuery(bool withDates, const QDate& begin, const QDate& end, const QString& status);

// The status of a void receipt ("作废"): drawn in red, and given only with a reason.
QString VoidStatus();
// A new status for the receipt shown, counted and stamped with `user` and `now`, in one statement. The void
// status stores voidReason (without the blanks around it) with it and is refused, changing nothing (and
// answering NotAsShown), without one; any other status clears the reason, so that only a void receipt shows
// one. Only while the stored receipt is still the one shown (ReceiptVersion: not in the recycle bin, and
// with the counts shown). The audit trail's line ("作废", or "修改状态" for any other status) holds the
// status and the reason before and after.
AuditTrail::Outcome SetReceiptStatus(const ReceiptVersion& shown, const QString& status,
                                     const QString& voidReason, const QString& user, const QDateTime& now);
// How a question names a receipt: "单据编号：…    姓名：…" (without the pupil when there is none).
QString ReceiptText(const QString& number, const QString& pupil);
// Asks for the reason a receipt is made void, in the input box "作废原因": receiptText names the receipt
// ("单据编号：…    姓名：…"); a receipt that is void already offers its present reason for change. The
// answer without the blanks around it (empty when none was typed), nothing when the clerk cancelled.
std::optional<QString> AskVoidReason(const QString& receiptText, bool alreadyVoid = false,
                                     const QString& currentReason = QString());
// Moves the receipt shown to the recycle bin, likewise only while it is still the one shown.
AuditTrail::Outcome DeleteReceipt(const ReceiptVersion& shown, const QString& user, const QDateTime& now);
// The receipts not in the recycle bin: how many, and the largest id among them (0 when there are none).
struct LiveReceipts {
    int count = 0;
    qint64 lastId = 0;
};
// Nothing after a reported error.
std::optional<LiveReceipts> CountLiveReceipts();
// Moves every live receipt up to id upToId to the recycle bin (those stored after the clerk was asked stay
// where they are); receipts already there keep when and by whom they were deleted. Either move writes one
// line "删除到回收站" naming the receipts moved. False after a reported error.
bool DeleteAllReceipts(const QString& user, const QDateTime& now, qint64 upToId);

} // namespace ReceiptList
