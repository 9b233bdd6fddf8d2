#pragma once

#include "db/DatabaseBackup.h"
#include "db/SqlConnection.h"
#include "grid/GridColumn.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The audit trail (tb_AuditLog): one line for every change to the receipts and to the settings that shape
// them (numbering, users and roles, interface texts and pictures, imports), naming when, who, what, the
// receipts affected and the old and new values. A line is written in the same transaction as its change:
// a change that fails writes no line, and a line that cannot be written undoes its change.
//
// Hooking a change in is one call: inside the change's own transaction, Record(connection, entry, &error)
// before the commit; or the change as a function given to Run, which opens and ends the transaction.
namespace AuditTrail {

// The actions, one fixed list: the window's action filter offers them in this order.
inline const QString kNewReceipt = QStringLiteral("新增收据");
inline const QString kModifyReceipt = QStringLiteral("修改收据");
inline const QString kChangeStatus = QStringLiteral("修改状态");
inline const QString kVoid = QStringLiteral("作废");
inline const QString kMoveToBin = QStringLiteral("删除到回收站");
inline const QString kRestore = QStringLiteral("从回收站恢复");
inline const QString kRemoveForGood = QStringLiteral("彻底删除");
inline const QString kImportReceipts = QStringLiteral("导入收据");
inline const QString kNumbering = QStringLiteral("修改编号规则");
inline const QString kUsers = QStringLiteral("用户变更");
inline const QString kInterfaceTexts = QStringLiteral("修改界面文字");
inline const QString kPictures = QStringLiteral("修改图片");
inline const QString kRestoreDatabase = QStringLiteral("恢复数据库");
const QStringList& Actions();

// One line of the trail.
struct Entry {
    QString action;
    QStringList receiptNos; // the receipts affected, in order (stored as a JSON array of texts)
    QString details;        // readable Chinese: old → new values, counts
    // On a removal for good: what each removed receipt held (ReceiptFacts), in the order of receiptNos.
    QList<QJsonObject> receiptData;
};

// Who the lines name: the logged-in user, unless a command-line mode named itself ("命令行").
QString Actor();
// A name for the lines written from now on; an empty one names the logged-in user again.
void SetActor(const QString& name);
// The name the command-line modes write under.
inline const QString kCommandLineActor = QStringLiteral("命令行");

// Writes entry, stamped with the clock (AppEnvironment) and Actor(), on connection inside the transaction the
// caller has open. The new line's id in *lineId when given. False with the reason in error.
bool Record(SqlConnection& connection, const Entry& entry, SqlError* error, qint64* lineId = nullptr);
// Writes entry over the line lineId (an import's line, whose counts grow with each committed batch), inside
// the caller's transaction. False with the reason in error.
bool Rewrite(SqlConnection& connection, qint64 lineId, const Entry& entry, SqlError* error);

// What a change did.
enum class Outcome {
    Done,      // it changed something: its line is written
    Unchanged, // it changed nothing (no row matched): no line
    Failed,    // it failed: whatever it did is undone, no line
};
// The change: its statements on connection; fills entry when it answers Done, error when Failed.
using Change = std::function<Outcome(SqlConnection& connection, Entry* entry, SqlError* error)>;
// Runs change and writes its line in one transaction (BEGIN IMMEDIATE; a savepoint inside a transaction that
// is open already). A change that failed is undone; a line that cannot be written, or a commit that fails,
// undoes the change and answers Failed. The reason in error; nothing is shown.
Outcome Run(const Change& change, SqlError* error);
// Run on the shared connection; a failure (also no connection) is shown with ShowMethodError(method, …).
Outcome RunShown(const QString& method, const Change& change);
// Writes a line that no change of the program's own goes with (a restored database says where it came
// from), in a transaction of its own on the shared connection. False with the reason in error.
bool Note(const Entry& entry, SqlError* error);
// The line of a restore that has put the backup of result in the database's place, written into the
// restored database: which backup, what it holds, where the replaced database was kept.
bool NoteRestore(const DatabaseBackup::Result& result, SqlError* error);

// Pieces of the details.
// "caption：before → after"; an empty value reads "（空）".
QString Changed(const QString& caption, const QString& before, const QString& after);
// Parts joined by "；".
QString Joined(const QStringList& parts);
// An amount as the details and the receipt facts write it: two decimals.
QString AmountText(double value);
// The columns a receipt's facts name, in order: ReceiptNO, ReceiptDate, Status, VoidReason, StudentName,
// Grade, Total, Discount, Actual, Prepay, Unpay.
const QStringList& FactColumns();
// A select list of those columns for a query over tb_ReceiptMain.
QString FactSelectList();
// The facts of the current row of rows (selected with FactSelectList), amounts as AmountText.
QJsonObject ReceiptFacts(const ResultSet& rows);
// The facts as a line of details: "单据编号：…，制单日期：…，状态：…，姓名：…，班级：…，应收：…，…".
QString FactsText(const QJsonObject& facts);

// Reading the trail back.
QStringList ReadReceiptNos(const QString& stored);
QList<QJsonObject> ReadReceiptData(const QString& stored);
// The lines logged from `from` 00:00:00 to `to` 23:59:59 (an invalid date leaves that end open), of one
// action (empty: all), newest first: LogTime, UserName, Action, ReceiptNos, Details, ReceiptData.
struct Query {
    QString sql;
    SqlParams params;
};
Query LinesQuery(const QDate& from, const QDate& to, const QString& action);

// The window "操作日志": its columns (时间, 操作人, 操作, 单据编号, 详情) and the lines of LinesQuery as it
// shows them: the numbers joined by "、" (after kShownNumbers of them "…等 N 张"), the details on one line
// (their line breaks as "；"), at most kShownDetails characters; the fields AllReceiptNos and AllDetails,
// which no column shows, hold them as stored. ok false after a failure that has been shown.
inline constexpr int kShownNumbers = 100;
inline constexpr int kShownDetails = 2000;
QList<GridColumn> Columns();
ResultSet ShownLines(const QDate& from, const QDate& to, const QString& action, bool* ok = nullptr);
// One line for reading it in a message box: time, user, action, the numbers and the details as written (the
// first 500 numbers and 20,000 characters of a longer line).
QString LineText(const QString& logTime, const QString& user, const QString& action,
                 const QString& receiptNos, const QString& details);

} // namespace AuditTrail
