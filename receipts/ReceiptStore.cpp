#include "receipts/ReceiptStore.h"

#include "db/DatabaseSession.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/MyHelper.h"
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

} // namespace

std::optional<qint64> InsertReceiptMain(SqlConnection& connection, const TReceiptMain& receipt,
                                        const TStudent& student, SqlError* error) {
    static const QString sql = InsertStatement();
    SqlParams values;
    values.reserve(InsertColumns().size());
    for (const ReceiptColumn& column : InsertColumns())
        values.append(ColumnValue(column, receipt, student));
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
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection) {
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return 0;
    }
    qint64 none = 0;
    const auto run = [&](const QString& sql, const SqlParams& params, ResultSet* rows) {
        return rows ? connection->Query(sql, params, rows, &error)
                    : connection->Execute(sql, params, &none, &error);
    };
    // The number is taken and the receipt stored in one transaction that first locks the numbering row:
    // another workstation saving at the same moment waits there until this one has committed, and then
    // finds the number stored. (The file's writing transaction holds the whole database anyway.)
    ResultSet rows;
    bool reported = false;
    if (run(connection->Dialect().BeginWrite(), {}, nullptr)) {
        if (run(QStringLiteral(" select CurrNum from tb_ReceiptNO%1 ").arg(connection->Dialect().ForUpdate()),
                {}, &rows)) {
            // The number shown is not reserved: another workstation may have stored it since, or it is an
            // old receipt's after a cancelled change. Then the next free number is taken; and again when the
            // insert finds the number stored after all (by a program that does not take the lock, such as
            // an import), a few times at most. A generator that answers nothing new cannot help.
            bool taken = false;
            for (int attempt = 0; attempt < kNumberTries; ++attempt) {
                if (attempt == 0) {
                    if (!run(kNumberStoredSql, {receipt.ReceiptNo}, &rows))
                        break;
                    taken = rows.RecordCount() > 0;
                }
                if (taken) {
                    const QString next = NextReceiptNo();
                    reported = next.isEmpty(); // its own failure has been shown
                    if (next == receipt.ReceiptNo && !error.IsSet())
                        error = SqlError::Other(
                            QStringLiteral("收据号 %1 已被使用，取不到新的收据号").arg(receipt.ReceiptNo));
                    if (next.isEmpty() || next == receipt.ReceiptNo)
                        break;
                    receipt.ReceiptNo = next;
                }
                if (const std::optional<qint64> id =
                        InsertReceiptMain(*connection, receipt, CurrentStudent(), &error)) {
                    if (run(QStringLiteral("COMMIT"), {}, nullptr))
                        return *id;
                    break;
                }
                taken = NumberTaken(error);
                if (!taken)
                    break;
            }
        }
        SqlError ignored;
        connection->Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
    }
    if (!reported)
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
    return 0;
}

ReceiptChange UpdateReceiptMain(const ReceiptVersion& shown) {
    static const QString sql = UpdateStatement();
    const TReceiptMain& receipt = CurrentReceipt();
    SqlParams values;
    values.reserve(UpdateColumns().size() + 2);
    for (const ReceiptColumn& column : UpdateColumns())
        values.append(ColumnValue(column, receipt, CurrentStudent()));
    values << receipt.LastDataEditor << receipt.LastDataEditTime;
    return shown.Apply(sql, values);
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
