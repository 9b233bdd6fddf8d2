/*
 * Turns sheet rows into receipts by giving ImportTable::Run a column list and three callbacks.
 * Columns() sorts the fields by how their cells are read, and FillRecords uses the same sorting to
 * send a value to an amount, an item, or a plain text of the pupil or the receipt. For a row,
 * FindDuplicate looks up its number and the store callback fills fresh records and inserts them;
 * beforeCommit then writes the audit line. The number list and the line's id are locals of Import
 * that beforeCommit holds by reference, so they last for one import.
 */
#include "receipts/ReceiptImport.h"

#include "receipts/AuditTrail.h"
#include "receipts/ImportColumns.h"
#include "receipts/ReceiptRecord.h"
#include "receipts/ReceiptStore.h"

#include <QHash>

#include <algorithm>

namespace ReceiptImport {

namespace {

using ImportTable::Taking;

// Used twice: being a key here makes a column an Amount in TakingOf, and the value tells
// FillRecords which amount to derive.
const QHash<QString, ReceiptAmount>& Amounts() {
    static const QHash<QString, ReceiptAmount> amounts = {
        {QStringLiteral("Total"), ReceiptAmount::Total},
        {QStringLiteral("Discount"), ReceiptAmount::Discount},
        {QStringLiteral("Actual"), ReceiptAmount::Actual},
        {QStringLiteral("Prepay"), ReceiptAmount::Prepay},
        {QStringLiteral("Unpay"), ReceiptAmount::Unpay}};
    return amounts;
}

// Item n of a field named "ItemN", 0 for any other field.
int ItemNumber(const QString& field) {
    // The length test keeps out longer names: "Item1_8" gives 0, "Item3" gives 3. "Item9" falls to
    // the range test below, and so does "ItemX", since digitValue() is -1 for a letter.
    if (!field.startsWith(QStringLiteral("Item")) || field.size() != 5)
        return 0;
    const int n = field.at(4).digitValue();
    return n >= 1 && n <= 8 ? n : 0;
}

Taking TakingOf(const QString& field) {
    if (field == QStringLiteral("ReceiptDate"))
        return Taking::DateTime;
    if (field == QStringLiteral("InDate") || field == QStringLiteral("ChargeBegin") ||
        field == QStringLiteral("ChargeEnd"))
        return Taking::Date;
    if (Amounts().contains(field))
        return Taking::Amount;
    if (ItemNumber(field) > 0)
        return Taking::ItemAmount;
    // A name not recognised above is read as text, so a new date or amount column needs its own
    // case here.
    return Taking::Text;
}

} // namespace

const ImportTable::Columns& Columns() {
    // Built on the first call and then kept; Run and FillRecords thus work from one list and
    // cannot disagree on how a column was taken.
    static const ImportTable::Columns columns = [] {
        ImportTable::Columns list;
        for (const ImportColumn& column : ImportColumns::ReceiptColumns()) {
            const Taking taking = TakingOf(column.field);
            // A receipt is found by its date in every list and statistic: it must have one.
            const bool required = column.field == QStringLiteral("ReceiptDate");
            list.append({column.field, column.caption, taking, required});
        }
        return list;
    }();
    return columns;
}

void FillRecords(const ImportTable::Row& row, TReceiptMain& receipt, TStudent& student) {
    // StudentField is asked before ReceiptField, so a name known to both would go to the pupil. A
    // name known to neither is passed over without an error.
    for (const ImportTable::Column& column : Columns()) {
        const QString value = row.Value(column.field);
        if (column.taking == Taking::Amount) {
            DeriveAmount(receipt, Amounts().value(column.field), value);
        } else if (column.taking == Taking::ItemAmount) {
            DeriveItem(receipt, ItemNumber(column.field), value);
        } else if (QString* field = StudentField(student, column.field)) {
            *field = value;
        } else if (QString* field = ReceiptField(receipt, column.field)) {
            *field = value;
        }
    }
    // Set after the loop, so that these values win even if the sheet had a column of the same
    // name.
    receipt.Selected = QStringLiteral("0");
    receipt.Status = kImportedStatus;
    receipt.PrintCount = QStringLiteral("0");
    receipt.StatusEditCount = QStringLiteral("0");
    receipt.DataEditCount = QStringLiteral("0");
}

std::optional<QString> FindDuplicate(const ImportTable::Row& row, SqlConnection& connection,
                                     SqlError* error) {
    const QString number = row.Value(QStringLiteral("ReceiptNo"));
    // Only this test trims; the look-up below binds the number as it was read.
    if (number.trimmed().isEmpty())
        return QStringLiteral("重复：单据编号为空");
    ResultSet found;
    if (!connection.Query(QStringLiteral("select 1 from tb_ReceiptMain where ReceiptNO = ? limit 1"),
                          {number}, &found, error))
        return std::nullopt;
    // The QString() here is a present but empty answer, "not a duplicate"; std::nullopt above
    // means that the query failed. Callers must keep the two apart.
    return found.RecordCount() > 0 ? QStringLiteral("重复：单据编号“%1”已存在").arg(number) : QString();
}

ImportTable::Result Import(const QList<QStringList>& rows, bool firstRowIsTitle,
                           const ImportTable::Progress& progress, int batchRows) {
    ImportTable::RowHandler handler;
    handler.findDuplicate = FindDuplicate;
    handler.store = [](const ImportTable::Row& row, SqlConnection& connection, SqlError* error) {
        TReceiptMain receipt;
        TStudent student;
        FillRecords(row, receipt, student);
        const std::optional<qint64> id = InsertReceiptMain(connection, receipt, student, error);
        // An id of 0 counts as a failure as well, and the error is filled in here. Without an id
        // the function returns false and leaves the error as InsertReceiptMain left it.
        if (id && *id == 0)
            *error = SqlError::NothingWritten();
        return id && *id != 0;
    };
    // One line in the audit trail for the whole import: written with the first transaction and brought up to
    // date in each one after it, so that it always tells exactly what the committed transactions stored.
    qint64 lineId = 0;
    QStringList imported;
    handler.beforeCommit = [&](const QList<ImportTable::Row>& stored, const ImportTable::Result& soFar,
                               SqlConnection& connection, SqlError* error) {
        // Works on a copy, so that a failed audit write leaves the list as it was. If one call
        // stores A1 and A2 and the next A3, the second rewrites the line with all three numbers.
        QStringList numbers = imported;
        for (const ImportTable::Row& row : stored)
            numbers << row.Value(QStringLiteral("ReceiptNo"));
        // With 10 rows, the first a title, there are 9 to import; 9 done, 6 stored and 2
        // duplicates leave 1 not saved. The max keeps an empty sheet with a title from counting as
        // -1.
        const AuditTrail::Entry entry{
            AuditTrail::kImportReceipts,
            numbers,
            QStringLiteral("要导入 %1 行，已处理 %2 行：导入 %3 张，重复 %4 行，未保存 %5 行")
                .arg(std::max<qsizetype>(0, rows.size() - (firstRowIsTitle ? 1 : 0)))
                .arg(soFar.done)
                .arg(soFar.success)
                .arg(soFar.duplicates)
                .arg(soFar.done - soFar.success - soFar.duplicates),
            {}};
        // A lineId of 0 means no line yet: Record writes one and hands back its id, and later
        // calls rewrite that same line. Returning false reports the failed write to the caller.
        if (lineId == 0 ? !AuditTrail::Record(connection, entry, error, &lineId)
                        : !AuditTrail::Rewrite(connection, lineId, entry, error))
            return false;
        imported = numbers;
        return true;
    };
    return ImportTable::Run(rows, firstRowIsTitle, Columns(), handler, progress, batchRows);
}

} // namespace ReceiptImport
