/*
 * Lists the receipts in the recycle bin and changes them in bulk. Restore and RemoveForGood differ
 * in their SQL, their audit action and whether the receipts' facts are kept; both hand these to
 * RunForNumbers, which does the work inside one audited transaction. Every statement here tests
 * IsDeleted = 1 itself, so the number of a live receipt has no effect.
 */
#include "receipts/RecycleBin.h"

#include "db/DatabaseSession.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "receipts/AuditTrail.h"
#include "receipts/ReceiptList.h"

namespace {

// Runs statement (its IN list "?" standing for the numbers) for the numbers that are in the bin, in chunks
// SQLite accepts, as one transaction with one line `action` in the audit trail naming the receipts it
// touched (with what each held, when `keepFacts`: a removal for good leaves nothing else of them). The rows
// changed, or -1 after a failure that has been shown (nothing changed then).
int RunForNumbers(const QString& statement, const QStringList& numbers, const QString& action,
                  bool keepFacts) {
    // Declared outside the callback because it is also the return value. A number given twice
    // counts once: within one IN list it matches its row once, and in a later chunk the row is no
    // longer in the bin.
    qint64 total = 0;
    const AuditTrail::Outcome outcome = AuditTrail::RunShown(
        QStringLiteral("ExecSQL"), [&](SqlConnection& connection, AuditTrail::Entry* entry, SqlError* error) {
            entry->action = action;
            QStringList lines;
            // All chunks run within the one callback, so a failure in the third also undoes the
            // first two.
            for (const QStringList& chunk : ChunkValues(numbers)) {
                SqlParams params;
                for (const QString& number : chunk)
                    params.append(number);
                const QString in = Placeholders(int(chunk.size()));
                ResultSet rows;
                // The rows must be read before the statement runs: afterwards they are restored or
                // gone, and this condition would no longer find them. Both statements use the same
                // placeholders and params, so they address the same receipts.
                if (!connection.Query(
                        QStringLiteral("select %1\nfrom   tb_ReceiptMain\nwhere  IsDeleted = 1\n"
                                       "and    ReceiptNo in ( %2)\norder  by id")
                            .arg(AuditTrail::FactSelectList(), in),
                        params, &rows, error))
                    return AuditTrail::Outcome::Failed;
                qint64 changes = 0;
                if (!connection.Execute(statement.arg(in), params, &changes, error))
                    return AuditTrail::Outcome::Failed;
                total += changes;
                for (rows.First(); !rows.Eof(); rows.Next()) {
                    entry->receiptNos << rows.AsString(QStringLiteral("ReceiptNO"));
                    if (keepFacts) {
                        const QJsonObject facts = AuditTrail::ReceiptFacts(rows);
                        entry->receiptData << facts;
                        lines << AuditTrail::FactsText(facts);
                    }
                }
            }
            // No receipt with these numbers was in the bin. The caller then gets 0, which is
            // distinct from the -1 of a failure.
            if (total == 0)
                return AuditTrail::Outcome::Unchanged;
            // The count goes above the receipts' own lines: removing three gives "3 张收据" and then
            // three lines of facts, while restoring three gives the count line alone.
            lines.prepend(QStringLiteral("%1 张收据").arg(total));
            entry->details = lines.join(QLatin1Char('\n'));
            return AuditTrail::Outcome::Done;
        });
    return outcome == AuditTrail::Outcome::Failed ? -1 : int(total);
}

} // namespace

QList<GridColumn> RecycleBin::Columns() {
    QList<GridColumn> columns = ReceiptList::Columns();
    // Relies on the history list beginning with the tick column and then the id column: the second
    // takeFirst gets what was second. Columns put ahead of them there would end up in front of the
    // deletion columns here.
    const GridColumn tick = columns.takeFirst();
    const GridColumn id = columns.takeFirst();
    GridColumn deleteTime;
    deleteTime.field = QStringLiteral("DeleteTime");
    deleteTime.caption = QStringLiteral("删除时间");
    deleteTime.width = 180;
    GridColumn deleter;
    deleter.field = QStringLiteral("Deleter");
    deleter.caption = QStringLiteral("删除人");
    deleter.width = 150;
    return QList<GridColumn>{tick, id, deleteTime, deleter} + columns;
}

QString RecycleBin::Query() {
    return QStringLiteral("select *\nfrom   tb_ReceiptMain\nwhere  IsDeleted = 1\norder by  id desc\n");
}

int RecycleBin::Restore(const QStringList& numbers) {
    // The mark is cleared to null, not 0. Code that looks for live receipts must therefore allow
    // for null, as "coalesce(IsDeleted,0) <> 1" does; a plain "IsDeleted <> 1" would miss restored
    // rows.
    return RunForNumbers(QStringLiteral("update tb_ReceiptMain set\nIsDeleted  =null,\nDeleteTime =null,\n"
                                        "Deleter    =null\nwhere IsDeleted =1\nand   ReceiptNo in ( %1)\n"),
                         numbers, AuditTrail::kRestore, false);
}

int RecycleBin::RemoveForGood(const QStringList& numbers) {
    return RunForNumbers(
        QStringLiteral("delete from tb_ReceiptMain\nwhere  IsDeleted =1\nand    ReceiptNo in ( %1)\n"),
        numbers, AuditTrail::kRemoveForGood, true);
}
