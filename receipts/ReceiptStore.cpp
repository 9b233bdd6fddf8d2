#include "receipts/ReceiptStore.h"

#include "db/DatabaseSession.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/MyHelper.h"
#include "receipts/AuditTrail.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptRecord.h"

#include <QStringList>

#include <cmath>
#include <optional>

namespace {

// The value of one column from the current receipt or pupil. Amounts go in as numbers, so that the table
// keeps them as REAL; every other value as the text the record holds.
QVariant ColumnValue(const ReceiptColumn& column, const TReceiptMain& receipt, const TStudent& student) {
    if (column.fromStudent) {
        const QString* field = StudentField(student, column.name);
        Q_ASSERT_X(field, "ReceiptStore", qPrintable(column.name));
        return *field;
    }
    const QString* field = ReceiptField(receipt, column.name);
    Q_ASSERT_X(field, "ReceiptStore", qPrintable(column.name));
    return column.amount ? QVariant(AmountValue(*field)) : QVariant(*field);
}

QString InsertStatement() {
    QStringList names;
    for (const ReceiptColumn& column : InsertColumns())
        names.append(column.name);
    // The reason of a receipt stored void, after the record's own columns.
    names.append(QStringLiteral("VoidReason"));
    return QStringLiteral(" insert into tb_ReceiptMain \n ( %1 ) \n values ( %2 ) ")
        .arg(names.join(QStringLiteral(", ")), Placeholders(int(names.size())));
}

QString UpdateStatement() {
    QStringList assignments;
    for (const ReceiptColumn& column : UpdateColumns())
        assignments.append(column.name + QStringLiteral(" = ?"));
    return QStringLiteral("  update tb_ReceiptMain set \n  %1\n ,DataEditCount    = DataEditCount + 1\n"
                          " ,LastDataEditor   = ?\n ,LastDataEditTime = ? ")
        .arg(assignments.join(QStringLiteral("\n ,")));
}

// How often a save takes a fresh number when the one it has turns out to be stored.
constexpr int kNumberTries = 3;

const QString kNumberStoredSql = QStringLiteral(" select 1 from tb_ReceiptMain where ReceiptNO = ? limit 1 ");

// The insert failed because the receipt number is already stored (the number's unique index).
bool NumberTaken(const SqlError& error) {
    return error.IsDuplicateOf(QStringLiteral("ReceiptNO"));
}

// An amount with two decimals ("1200.50"), rounded as its capital digit columns round it
// (MoneyToCapitalDigits), so that a loaded amount shows the 分 its capital digits show.
QString TwoDecimalText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    QString digits;
    for (const QChar numeral : MoneyToCapitalDigits(std::fabs(value)))
        digits += QChar(char16_t(u'0' + numerals.indexOf(numeral)));
    qsizetype lead = 0;
    while (lead < digits.size() - 3 && digits[lead] == u'0')
        ++lead;
    digits = digits.mid(lead);
    const bool zero = digits == QStringLiteral("000");
    return (value < 0 && !zero ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 2) + u'.' +
           digits.right(2);
}

// The columns a modification is told by in the audit trail: the receipt's date, charge period, pupil,
// names and amounts (not the digit and capital columns made from them), captioned as the list captions them.
const QList<GridColumn>& ComparedColumns() {
    static const QList<GridColumn> columns = [] {
        QStringList fields{QStringLiteral("ReceiptDate"), QStringLiteral("ChargeBegin"),
                           QStringLiteral("ChargeEnd")};
        for (const char* name : {"StudentName", "Sex", "Grade", "InDate", "FatherPhone", "MotherPhone",
                                 "Weixin", "QQ", "Address", "Term", "Paytype", "Accountant", "Payee"})
            fields << QString::fromLatin1(name);
        for (int n = 1; n <= 8; ++n)
            fields << QStringLiteral("Item%1").arg(n);
        for (const char* name : {"Total", "Discount", "Actual", "Prepay", "Unpay"})
            fields << QString::fromLatin1(name);
        QList<GridColumn> list;
        for (const QString& field : fields) {
            for (const GridColumn& column : ReceiptList::Columns()) {
                if (column.field == field)
                    list << column;
            }
        }
        return list;
    }();
    return columns;
}

// The stored values of those columns of the receipt numbered `number` (amounts with two decimals); an empty
// list when there is no such receipt, nothing when the read failed.
std::optional<QStringList> ReadComparedValues(SqlConnection& connection, const QString& number,
                                              SqlError* error) {
    QStringList fields;
    for (const GridColumn& column : ComparedColumns())
        fields << column.field;
    ResultSet row;
    if (!connection.Query(QStringLiteral("select %1\nfrom   tb_ReceiptMain\nwhere  ReceiptNO = ?")
                              .arg(fields.join(QStringLiteral(", "))),
                          {number}, &row, error))
        return std::nullopt;
    QStringList values;
    if (row.RecordCount() == 0)
        return values;
    row.First();
    for (const GridColumn& column : ComparedColumns())
        values << (column.decimals >= 0 ? AuditTrail::AmountText(row.AsFloat(column.field))
                                        : row.AsString(column.field));
    return values;
}

// The line of a modification: every compared value that changed, old → new.
AuditTrail::Entry ModificationEntry(const QString& number, const QStringList& before,
                                    const QStringList& after) {
    QStringList changes;
    for (qsizetype i = 0; i < ComparedColumns().size(); ++i) {
        if (before.value(i) != after.value(i))
            changes << AuditTrail::Changed(ComparedColumns().at(i).caption, before.value(i), after.value(i));
    }
    if (changes.isEmpty())
        changes << QStringLiteral("内容未改变");
    return {AuditTrail::kModifyReceipt, {number}, AuditTrail::Joined(changes), {}};
}

// The line of a new receipt: its date, status (and void reason), pupil and amounts.
AuditTrail::Entry NewReceiptEntry(const TReceiptMain& receipt, const TStudent& student) {
    QStringList parts{QStringLiteral("制单日期：") + receipt.ReceiptDate,
                      QStringLiteral("状态：") + receipt.Status};
    if (receipt.Status == ReceiptList::VoidStatus())
        parts << QStringLiteral("作废原因：") + receipt.VoidReason.trimmed();
    parts << QStringLiteral("姓名：") + student.StudentName << QStringLiteral("班级：") + student.Grade;
    const std::pair<const char*, const QString*> amounts[] = {{"应收", &receipt.Total},
                                                              {"减免", &receipt.Discount},
                                                              {"实收", &receipt.Actual},
                                                              {"预付", &receipt.Prepay},
                                                              {"未收", &receipt.Unpay}};
    for (const auto& [caption, value] : amounts)
        parts << QString::fromUtf8(caption) + QStringLiteral("：") +
                     AuditTrail::AmountText(AmountValue(*value));
    return {AuditTrail::kNewReceipt, {receipt.ReceiptNo}, AuditTrail::Joined(parts), {}};
}
} // namespace

std::optional<qint64> InsertReceiptMain(SqlConnection& connection, const TReceiptMain& receipt,
                                        const TStudent& student, SqlError* error) {
    static const QString sql = InsertStatement();
    SqlParams values;
    values.reserve(InsertColumns().size());
    for (const ReceiptColumn& column : InsertColumns())
        values.append(ColumnValue(column, receipt, student));
    // Only a void receipt carries a reason; a reason left in the record from elsewhere is not stored.
    const QString reason = receipt.VoidReason.trimmed();
    values.append(receipt.Status == ReceiptList::VoidStatus() && !reason.isEmpty() ? QVariant(reason)
                                                                                   : QVariant());
    qint64 changes = 0;
    // Kept prepared: an import runs it for every row.
    if (!connection.ExecuteRepeated(sql, values, &changes, error))
        return std::nullopt;
    return changes > 0 ? connection.LastInsertRowId() : 0;
}

qint64 AddReceiptMain() {
    TReceiptMain& receipt = CurrentReceipt();
    if (receipt.ReceiptNo.trimmed().isEmpty()) {
        // No number was issued (the numbering could not store its counter): nothing is stored without one.
        ShowError(QStringLiteral("收据没有收据号，未保存。"));
        return 0;
    }
    if (receipt.Status == ReceiptList::VoidStatus() && receipt.VoidReason.trimmed().isEmpty()) {
        // A receipt is made void only with the reason why.
        ShowError(QStringLiteral("作废的收据必须填写作废原因，未保存。"));
        return 0;
    }
    qint64 newId = 0;
    // The receipt and its line in the audit trail in one transaction, which first locks the numbering row:
    // another workstation saving at the same moment waits there until this one has committed, and then finds
    // the number stored. (The file's writing transaction holds the whole database anyway.)
    const AuditTrail::Outcome outcome = AuditTrail::RunShown(
        QStringLiteral("ExecSQL"), [&](SqlConnection& connection, AuditTrail::Entry* entry, SqlError* error) {
            ResultSet rows;
            if (!connection.Query(QStringLiteral(" select CurrNum from tb_ReceiptNO%1 ")
                                      .arg(connection.Dialect().ForUpdate()),
                                  {}, &rows, error))
                return AuditTrail::Outcome::Failed;
            // The number shown is not reserved: another workstation may have stored it since, or it is an old
            // receipt's after a cancelled change. Then the next free number is taken; and again when the
            // insert finds the number stored after all (by a program that does not take the lock, such as an
            // import), a few times at most. A generator that answers nothing new cannot help.
            bool taken = false;
            for (int attempt = 0; attempt < kNumberTries; ++attempt) {
                if (attempt == 0) {
                    if (!connection.Query(kNumberStoredSql, {receipt.ReceiptNo}, &rows, error))
                        return AuditTrail::Outcome::Failed;
                    taken = rows.RecordCount() > 0;
                }
                if (taken) {
                    const QString next = NextReceiptNo(); // a failure of its own has been shown
                    if (next == receipt.ReceiptNo && !error->IsSet())
                        *error = SqlError::Other(
                            QStringLiteral("收据号 %1 已被使用，取不到新的收据号").arg(receipt.ReceiptNo));
                    if (next.isEmpty() || next == receipt.ReceiptNo)
                        return AuditTrail::Outcome::Failed;
                    receipt.ReceiptNo = next;
                }
                if (const std::optional<qint64> id =
                        InsertReceiptMain(connection, receipt, CurrentStudent(), error)) {
                    if (*id == 0) {
                        *error = SqlError::NothingWritten();
                        return AuditTrail::Outcome::Failed;
                    }
                    newId = *id;
                    *entry = NewReceiptEntry(receipt, CurrentStudent());
                    return AuditTrail::Outcome::Done;
                }
                taken = NumberTaken(*error);
                if (!taken)
                    return AuditTrail::Outcome::Failed;
            }
            return AuditTrail::Outcome::Failed;
        });
    // A receipt whose line could not be written was undone with it.
    return outcome == AuditTrail::Outcome::Done ? newId : 0;
}

AuditTrail::Outcome UpdateReceiptMain(const ReceiptVersion& shown) {
    static const QString sql = UpdateStatement();
    const TReceiptMain& receipt = CurrentReceipt();
    SqlParams values;
    values.reserve(UpdateColumns().size() + 2);
    for (const ReceiptColumn& column : UpdateColumns())
        values.append(ColumnValue(column, receipt, CurrentStudent()));
    values << receipt.LastDataEditor << receipt.LastDataEditTime;
    const QString statement =
        sql + QStringLiteral("\nwhere  coalesce(IsDeleted,0) <> 1\n") + shown.Condition(&values);
    // The stored values before and after, read in the same transaction, give the line its old and new values.
    return AuditTrail::RunShown(QStringLiteral("ExecSQL"), [&](SqlConnection& connection,
                                                               AuditTrail::Entry* entry, SqlError* error) {
        const std::optional<QStringList> before = ReadComparedValues(connection, receipt.ReceiptNo, error);
        if (!before)
            return AuditTrail::Outcome::Failed;
        if (before->isEmpty())
            return AuditTrail::Outcome::Unchanged;
        qint64 changes = 0;
        if (!connection.Execute(statement, values, &changes, error))
            return AuditTrail::Outcome::Failed;
        if (changes == 0)
            return AuditTrail::Outcome::Unchanged;
        const std::optional<QStringList> after = ReadComparedValues(connection, receipt.ReceiptNo, error);
        if (!after)
            return AuditTrail::Outcome::Failed;
        *entry = ModificationEntry(receipt.ReceiptNo, *before, *after);
        return AuditTrail::Outcome::Done;
    });
}

bool LoadReceiptMain() {
    TReceiptMain& receipt = CurrentReceipt();
    if (receipt.ReceiptNo.isEmpty())
        return false;
    ResultSet row;
    if (!GetQuery(row,
                  QStringLiteral(" select *          \n from   tb_ReceiptMain \n where  ReceiptNO = ? \n"),
                  {receipt.ReceiptNo}) ||
        row.RecordCount() == 0)
        return false;
    row.First();

    for (const char* name : {"Status", "VoidReason", "ReceiptDate", "ChargeBegin", "ChargeEnd", "Term",
                             "Paytype", "Accountant", "Payee", "Creator"}) {
        const QString column = QString::fromLatin1(name);
        *ReceiptField(receipt, column) = row.AsString(column);
    }
    receipt.ReceiptNo = row.AsString(QStringLiteral("ReceiptNO"));
    // Which row this is and how often it was changed: a modification goes through only while it stays so.
    for (const char* name : {"Id", "DataEditCount", "StatusEditCount"}) {
        const QString column = QString::fromLatin1(name);
        *ReceiptField(receipt, column) = row.AsString(column);
    }

    TStudent& student = CurrentStudent();
    for (const char* name :
         {"StudentName", "Sex", "Grade", "InDate", "FatherPhone", "MotherPhone", "Weixin", "QQ", "Address"}) {
        const QString column = QString::fromLatin1(name);
        *StudentField(student, column) = row.AsString(column);
    }

    // The stored discount and prepayment come back too, so that a modification writes them unchanged.
    QStringList amounts = {QStringLiteral("Total"), QStringLiteral("Discount"), QStringLiteral("Prepay")};
    for (int n = 1; n <= 8; ++n)
        amounts.append(QStringLiteral("Item%1").arg(n));
    for (const QString& column : amounts)
        *ReceiptField(receipt, column) = TwoDecimalText(row.AsFloat(column));
    return true;
}
