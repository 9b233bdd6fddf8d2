/*
 * Builds the columns and SQL of the receipt list and carries out the changes made from it. One
 * table of columns feeds both the grid and the select, so what is queried and what is shown stay
 * in step. Reads and changes alike leave out binned rows by the same IsDeleted test. The changes
 * run as callbacks of AuditTrail::RunShown: each reads the old state, updates, and fills the audit
 * entry only once rows have really changed. Nothing is remembered between calls; user and time
 * come from the caller.
 */
#include "receipts/ReceiptList.h"

#include "helpers/ADOHelper.h"
#include "helpers/DateFormats.h"
#include "helpers/UiPrompt.h"
#include "receipts/AuditTrail.h"

namespace {

// The order of the entries is the order of the grid columns and of the select list. An entry added
// to the table reaches both, so its field must be a column of tb_ReceiptMain. A decimals of -1
// marks a value shown as stored.
struct ListColumnDef {
    const char* field;
    const char* caption;
    int width;
    int decimals;
};

// Amounts show two decimals; counts and texts as stored.
const ListColumnDef kColumns[] = {
    {"Selected", "选择", 100, -1},
    {"id", "序号", 120, -1},
    {"Status", "单据状态", 100, -1},
    {"VoidReason", "作废原因", 150, -1},
    {"ReceiptNo", "单据编号", 120, -1},
    {"ReceiptDate", "制单日期", 180, -1},
    {"Total", "应收", 120, 2},
    {"Discount", "减免", 120, 2},
    {"Actual", "实收", 120, 2},
    {"Prepay", "预付", 120, 2},
    {"Unpay", "未收", 120, 2},
    {"Grade", "班级", 120, -1},
    {"StudentName", "姓名", 120, -1},
    {"Term", "学期", 120, -1},
    {"Item1", "保教费", 120, 2},
    {"Item2", "伙食费", 120, 2},
    {"Item3", "住宿费", 120, 2},
    {"Item4", "校车接送费", 120, 2},
    {"Item5", "园服费", 120, 2},
    {"Item6", "资料费", 120, 2},
    {"Item7", "生活用品费", 120, 2},
    {"Item8", "保险费", 120, 2},
    {"ChargeBegin", "收费开始日期", 150, -1},
    {"ChargeEnd", "收费结束日期", 150, -1},
    {"Paytype", "收款方式", 120, -1},
    {"Accountant", "会计", 120, -1},
    {"Payee", "收款人", 120, -1},
    {"Creator", "制单人", 120, -1},
    {"Sex", "性别", 120, -1},
    {"InDate", "入园日期", 120, -1},
    {"FatherPhone", "父亲电话", 120, -1},
    {"MotherPhone", "母亲电话", 120, -1},
    {"Weixin", "微信", 120, -1},
    {"QQ", "QQ", 120, -1},
    {"Address", "住址", 120, -1},
    {"PrintCount", "打印次数", 150, -1},
    {"LastPrintMan", "最后打印人", 150, -1},
    {"LastPrintTime", "最后打印时间", 180, -1},
    {"StatusEditCount", "状态修改次数", 150, -1},
    {"LastStatusEditor", "最后修改状态人", 150, -1},
    {"LastStatusEditTime", "最后修改状态时间", 180, -1},
    {"DataEditCount", "单据修改次数", 150, -1},
    {"LastDataEditor", "最后修改单据人", 150, -1},
    {"LastDataEditTime", "最后修改单据时间", 180, -1},
};

// Makes an SQL text literal by doubling the quotes inside: it's becomes 'it''s'. ListQuery needs
// this only for the bounds it hands back; its own statement binds the plain texts as parameters.
QString Quoted(QString text) {
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QList<GridColumn> ReceiptList::Columns() {
    QList<GridColumn> columns;
    for (const ListColumnDef& entry : kColumns) {
        GridColumn c;
        c.field = QString::fromLatin1(entry.field);
        // The captions hold Chinese text and are read as UTF-8; the field names are plain ASCII,
        // for which Latin-1 is enough.
        c.caption = QString::fromUtf8(entry.caption);
        c.width = entry.width;
        c.decimals = entry.decimals;
        c.checkBox = c.field == QLatin1String("Selected");
        // The id is hidden, not left out: it stays in the columns and in Fields(), so the query
        // still delivers it.
        c.visible = c.field != QLatin1String("id");
        columns.append(c);
    }
    return columns;
}

QStringList ReceiptList::Fields() {
    QStringList fields;
    for (const ListColumnDef& entry : kColumns)
        fields << QString::fromLatin1(entry.field);
    return fields;
}

// The names follow the order of QuickChoice, so a position here matches an enum value: index 2 is
// "近7天" and Last7Days. A new choice needs the same place in both.
QStringList ReceiptList::QuickChoiceNames() {
    return {QStringLiteral("全部单据"), QStringLiteral("今天"), QStringLiteral("近7天"),
            QStringLiteral("近30天"),   QStringLiteral("本月"), QStringLiteral("上月"),
            QStringLiteral("今年")};
}

// Both ends belong to the range. The choices counted in days keep the time of day of `now`, the
// month and year choices use midnight; ListQuery takes dates only, so the difference does not
// reach the query.
ReceiptList::DateRange ReceiptList::QuickChoiceRange(QuickChoice choice, const QDateTime& now,
                                                     const DateRange& current) {
    const QDate today = now.date();
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (choice) {
    case QuickChoice::All:
        return current;
    case QuickChoice::Today:
        return {now, now};
    case QuickChoice::Last7Days:
        // 144 hours are six days, because today is the seventh: 10 March 15:00 gives 4 March
        // 15:00, and the 4th to the 10th are seven days.
        return {now.addSecs(-144 * 3600), now};
    case QuickChoice::Last30Days:
        // 696 hours are 29 days, which with today make thirty.
        return {now.addSecs(-696 * 3600), now};
    case QuickChoice::ThisMonth:
        // The last day is found by stepping a month on and a day back, which fits any month
        // length: 1 February 2024 goes to 1 March and back to 29 February.
        return {QDateTime(firstOfMonth, QTime(0, 0)),
                QDateTime(firstOfMonth.addMonths(1).addDays(-1), QTime(0, 0))};
    case QuickChoice::LastMonth: {
        // Stepping back from the first of the month also crosses the year: on 15 January 2024 the
        // range is 1 to 31 December 2023.
        const QDate first = firstOfMonth.addMonths(-1);
        return {QDateTime(first, QTime(0, 0)), QDateTime(firstOfMonth.addDays(-1), QTime(0, 0))};
    }
    case QuickChoice::ThisYear:
        return {QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)),
                QDateTime(QDate(today.year(), 12, 31), QTime(0, 0))};
    }
    // Reached only by a value outside the enum; the pickers then keep their dates.
    return current;
}

QString ReceiptList::LiveReceiptsSource() {
    // Without coalesce a row whose IsDeleted is NULL would fail the test and vanish from the list.
    // The text ends inside the where clause, so further conditions must start with "and".
    return QStringLiteral("from   tb_ReceiptMain\nwhere  coalesce(IsDeleted,0) <> 1");
}

QString ReceiptList::DayBeginText(const QDate& day) {
    return DateText(day) + QStringLiteral(" 00:00:00");
}

QString ReceiptList::DayEndText(const QDate& day) {
    // "between" includes both ends, so a range that ends on this text still takes in receipts made
    // in the last second of the day.
    return DateText(day) + QStringLiteral(" 23:59:59");
}

// Each "?" takes the next entry of params, so a condition and its values must be added together
// and in the same order. With dates and a status the params are from, to, status; with neither
// there are none.
ReceiptList::Query ReceiptList::ListQuery(bool withDates, const QDate& begin, const QDate& end,
                                          const QString& status) {
    Query query;
    QStringList lines;
    lines << QStringLiteral("select ") + Fields().join(QStringLiteral(", ")) << LiveReceiptsSource();
    if (withDates) {
        const QString from = DayBeginText(begin);
        const QString to = DayEndText(end);
        lines << QStringLiteral(" and (ReceiptDate between ? and ? ) ");
        query.params << from << to;
        // Filled only with a date range; otherwise both bounds stay null.
        query.beginBound = Quoted(from);
        query.endBound = Quoted(to);
    }
    // Null and empty differ here: a null status means no filter, while an empty one asks for
    // receipts whose Status is the empty text.
    if (!status.isNull()) {
        lines << QStringLiteral(" and Status = ?");
        query.params << status;
    }
    lines << QStringLiteral("order by  id desc");
    query.sql = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return query;
}

QString ReceiptList::VoidStatus() {
    return QStringLiteral("作废");
}

AuditTrail::Outcome ReceiptList::SetReceiptStatus(const ReceiptVersion& shown, const QString& status,
                                                  const QString& voidReason, const QString& user,
                                                  const QDateTime& now) {
    const QString reason = voidReason.trimmed();
    const bool isVoid = status == VoidStatus();
    // Decided before the database is touched: a void without a reason, or with blanks only, ends
    // here and leaves no audit line.
    if (isVoid && reason.isEmpty())
        return AuditTrail::Outcome::Unchanged;
    // The same condition and parameters go into the select and the update, so that both aim at the
    // receipt in the version shown.
    SqlParams receiptParams;
    const QString receipt = shown.Condition(&receiptParams);
    return AuditTrail::RunShown(QStringLiteral("ExecSQL"), [&](SqlConnection& connection,
                                                               AuditTrail::Entry* entry, SqlError* error) {
        // The old status and reason must be read before the update overwrites them, as the audit
        // line needs both.
        ResultSet before;
        if (!connection.Query(QStringLiteral("select Status, VoidReason\nfrom   tb_ReceiptMain\n"
                                             "where  coalesce(IsDeleted, 0) <> 1\n%1")
                                  .arg(receipt),
                              receiptParams, &before, error))
            return AuditTrail::Outcome::Failed;
        if (before.RecordCount() == 0)
            return AuditTrail::Outcome::Unchanged;
        before.First();
        // The reason goes in the same statement as the status, so that the two never disagree.
        qint64 changes = 0;
        // The order must match the statement: the four set values first, then those of the
        // condition at its end. For any status but void the reason is bound as NULL, which clears
        // an earlier one.
        SqlParams values{status, isVoid ? QVariant(reason) : QVariant(), user, DateTimeText(now)};
        values += receiptParams;
        if (!connection.Execute(
                QStringLiteral("update tb_ReceiptMain set\nStatus             = ?\n,VoidReason         = ?\n"
                               ",StatusEditCount    = StatusEditCount + 1\n,LastStatusEditor   = ?\n"
                               ",LastStatusEditTime = ?\nwhere coalesce(IsDeleted,0) <> 1\n%1")
                    .arg(receipt),
                values, &changes, error))
            return AuditTrail::Outcome::Failed;
        // The update repeats the condition, so its own row count decides whether anything
        // happened; with 0 there is nothing to record.
        if (changes == 0)
            return AuditTrail::Outcome::Unchanged;
        const QString oldStatus = before.AsString(QStringLiteral("Status"));
        const QString oldReason = before.AsString(QStringLiteral("VoidReason"));
        QStringList details{AuditTrail::Changed(QStringLiteral("状态"), oldStatus, status)};
        // The reason is listed only if it differs. Taking a receipt out of void from the reason
        // "重复" records the change from "重复" to an empty text; a change between two other statuses,
        // with no reason stored, records the status alone.
        if (oldReason != (isVoid ? reason : QString()))
            details << AuditTrail::Changed(QStringLiteral("作废原因"), oldReason,
                                           isVoid ? reason : QString());
        *entry = {isVoid ? AuditTrail::kVoid : AuditTrail::kChangeStatus,
                  {shown.Number()},
                  AuditTrail::Joined(details),
                  {}};
        return AuditTrail::Outcome::Done;
    });
}

// Both values go to one arg call, which fills the places in a single pass, so a "%1" or "%2"
// inside the number or the name is left as it is.
QString ReceiptList::ReceiptText(const QString& number, const QString& pupil) {
    return pupil.isEmpty() ? QStringLiteral("单据编号：%1").arg(number)
                           : QStringLiteral("单据编号：%1    姓名：%2").arg(number, pupil);
}

std::optional<QString> ReceiptList::AskVoidReason(const QString& receiptText, bool alreadyVoid,
                                                  const QString& currentReason) {
    QString prompt = receiptText + QStringLiteral("\n\n");
    if (alreadyVoid)
        prompt += QStringLiteral("此单据已作废，填写的原因将取代原来的原因。\n");
    prompt += QStringLiteral("请输入作废原因（必填）：");
    const std::optional<QString> answer =
        UiPrompt::Current().Input(QStringLiteral("作废原因"), prompt, currentReason);
    // Cancelling must stay distinct from an empty answer: nothing means that no change is wanted,
    // while an empty text is an answer that SetReceiptStatus refuses for a void.
    if (!answer)
        return std::nullopt;
    return answer->trimmed();
}

namespace {

// Moves to the recycle bin the live receipts that `condition` (with its params) picks, in one statement, with
// one line in the audit trail naming them.
AuditTrail::Outcome MoveToBin(const QString& condition, const SqlParams& params, const QString& user,
                              const QDateTime& now) {
    return AuditTrail::RunShown(QStringLiteral("ExecSQL"), [&](SqlConnection& connection,
                                                               AuditTrail::Entry* entry, SqlError* error) {
        // The numbers must be collected before the update: afterwards the rows are marked deleted
        // and the same condition would no longer find them.
        ResultSet rows;
        if (!connection.Query(QStringLiteral("select ReceiptNO\nfrom   tb_ReceiptMain\n"
                                             "where  coalesce(IsDeleted,0) <> 1\n%1\norder  by id")
                                  .arg(condition),
                              params, &rows, error))
            return AuditTrail::Outcome::Failed;
        // Time and user stand in the set part of the statement, so they come before the parameters
        // of the condition.
        SqlParams values{DateTimeText(now), user};
        values += params;
        qint64 changes = 0;
        // The test on IsDeleted also keeps receipts already in the bin from getting a new
        // DeleteTime and Deleter.
        if (!connection.Execute(QStringLiteral("update tb_ReceiptMain set\nIsDeleted  =1\n,DeleteTime = ?\n"
                                               ",Deleter    = ?\nwhere coalesce(IsDeleted,0) <> 1\n%1\n")
                                    .arg(condition),
                                values, &changes, error))
            return AuditTrail::Outcome::Failed;
        if (changes == 0)
            return AuditTrail::Outcome::Unchanged;
        QStringList numbers;
        for (int row = 0; row < rows.RecordCount(); ++row)
            numbers << rows.Text(row, 0);
        *entry = {AuditTrail::kMoveToBin, numbers, QStringLiteral("%1 张收据移入回收站").arg(changes), {}};
        return AuditTrail::Outcome::Done;
    });
}

} // namespace

// The condition from ReceiptVersion ties the move to the receipt as shown; if it has changed
// since, no row matches and MoveToBin's callback answers Unchanged.
AuditTrail::Outcome ReceiptList::DeleteReceipt(const ReceiptVersion& shown, const QString& user,
                                               const QDateTime& now) {
    SqlParams params;
    const QString condition = shown.Condition(&params);
    return MoveToBin(condition, params, user, now);
}

// Any outcome other than Done becomes false. The caller is expected to pass the lastId from
// CountLiveReceipts, taken before the question was put to the clerk.
bool ReceiptList::DeleteAllReceipts(const QString& user, const QDateTime& now, qint64 upToId) {
    return MoveToBin(QStringLiteral("  and Id <= ?"), {upToId}, user, now) == AuditTrail::Outcome::Done;
}

// Count and largest id come from one statement and so describe the same moment. Live ids 4, 7 and
// 9 give {3, 9}; a receipt stored later as 10 is then left alone by DeleteAllReceipts with 9. On
// an empty list max is NULL, which coalesce turns into 0.
std::optional<ReceiptList::LiveReceipts> ReceiptList::CountLiveReceipts() {
    ResultSet rows;
    if (!GetQuery(rows, QStringLiteral("select count(*), coalesce(max(Id), 0)\nfrom   tb_ReceiptMain\n"
                                       "where  coalesce(IsDeleted,0) <> 1\n")) ||
        rows.RecordCount() == 0)
        return std::nullopt;
    return LiveReceipts{int(rows.Integer(0, 0)), rows.Integer(0, 1)};
}
