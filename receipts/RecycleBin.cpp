#include "receipts/RecycleBin.h"

#include "db/DatabaseSession.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "receipts/ReceiptList.h"

namespace {

// Runs statement (its IN list "?" standing for the numbers) for the numbers, in chunks SQLite accepts, as
// one transaction. The rows changed, or -1 after a failure that has been shown (nothing changed then).
int RunForNumbers(const QString& statement, const QStringList& numbers) {
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    qint64 none = 0;
    if (!connection || !connection->Execute(connection->Dialect().BeginWrite(), {}, &none, &error)) {
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return -1;
    }
    qint64 total = 0;
    for (const QStringList& chunk : ChunkValues(numbers)) {
        SqlParams params;
        for (const QString& number : chunk)
            params.append(number);
        qint64 changes = 0;
        if (!connection->Execute(statement.arg(Placeholders(int(chunk.size()))), params, &changes, &error)) {
            SqlError ignored;
            connection->Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
            ShowMethodError(QStringLiteral("ExecSQL"), error.message);
            return -1;
        }
        total += changes;
    }
    if (!connection->Execute(QStringLiteral("COMMIT"), {}, &none, &error)) {
        SqlError ignored;
        connection->Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return -1;
    }
    return int(total);
}

} // namespace

QList<GridColumn> RecycleBin::Columns() {
    QList<GridColumn> columns = ReceiptList::Columns();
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
    return RunForNumbers(QStringLiteral("update tb_ReceiptMain set\nIsDeleted  =null,\nDeleteTime =null,\n"
                                        "Deleter    =null\nwhere IsDeleted =1\nand   ReceiptNo in ( %1)\n"),
                         numbers);
}

int RecycleBin::RemoveForGood(const QStringList& numbers) {
    return RunForNumbers(
        QStringLiteral("delete from tb_ReceiptMain\nwhere  IsDeleted =1\nand    ReceiptNo in ( %1)\n"),
        numbers);
}
