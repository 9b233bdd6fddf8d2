/*
 * Runs SQL with bound parameters on one shared connection and turns failures into message boxes
 * and plain return values. The query and statement routines first get the connection through
 * ConnectionFor; when that answers nullptr the reason has already been shown, so they only return
 * false or 0. A statement that fails goes through ShowMethodError and ShowError to the current
 * UiPrompt. The connection tests and the two key routines work differently: they hand the reason
 * back as text for the caller to show.
 */
#include "helpers/ADOHelper.h"

#include "db/SqlText.h"

#include "db/DatabaseCipher.h"
#include "db/DatabaseSession.h"
#include "helpers/IniHelper.h"
#include "helpers/SettingKeys.h"
#include "helpers/UiPrompt.h"

namespace {

// The shared connection, or nullptr after reporting why it cannot be had.
SqlConnection* ConnectionFor(const QString& method) {
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection)
        ShowMethodError(method, error.message);
    return connection;
}

} // namespace

bool TestConnection(QString* reason) {
    // An open connection would prove nothing about the settings as they are now, so it is dropped
    // first. After a success the newly opened one stays on as the shared connection.
    DatabaseSession::CloseConnection();
    SqlError error;
    if (DatabaseSession::Connection(&error))
        return true;
    if (reason)
        *reason = error.message;
    return false;
}

bool TestConnection(const SqlConnection::Options& options, QString* reason) {
    SqlConnection connection;
    SqlError error;
    if (connection.Open(options, &error))
        return true;
    if (reason)
        *reason = error.message;
    return false;
}

bool GetQuery(ResultSet& query, const QString& sql, const SqlParams& params) {
    // Closed before anything can fail, so that rows of an earlier query are not left behind when
    // no connection can be had.
    query.Close();
    SqlConnection* connection = ConnectionFor(QStringLiteral("GetQuery"));
    if (!connection)
        return false;
    SqlError error;
    if (!connection->Query(sql, params, &query, &error)) {
        query.Close();
        ShowMethodError(QStringLiteral("GetQuery"), error.message);
        return false;
    }
    // From here on, true goes together with an open result, so a caller may ask for RecordCount
    // without a further check.
    if (!query.IsOpen()) {
        // A statement that returns no columns (an update run through a query) leaves an open, empty result.
        ResultSetBuilder(query, {}).Finish();
    }
    return true;
}

bool Exists(const QString& sql, const SqlParams& params) {
    ResultSet query;
    // The order matters: the rows are counted only after GetQuery has succeeded.
    return GetQuery(query, sql, params) && query.RecordCount() > 0;
}

bool Exists(const QString& table, const QString& column, const QString& value) {
    // Names of tables and columns cannot be bound, so they are quoted into the text, while the
    // value stays a parameter. The two-argument arg fills both places in one pass, so a "%2"
    // inside a column name is not replaced again.
    const QString sql = QStringLiteral(" select %1\n from   %2\n where  %1 = ?\n limit 1\n")
                            .arg(QuoteIdentifier(column), QuoteIdentifier(table));
    return Exists(sql, {value});
}

bool ExecSQL(const QString& sql, const SqlParams& params) {
    SqlConnection* connection = ConnectionFor(QStringLiteral("ExecSQL"));
    if (!connection)
        return false;
    SqlError error;
    qint64 changes = 0;
    if (!connection->Execute(sql, params, &changes, &error)) {
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return false;
    }
    // A statement that ran well but matched no row also gives false, without a message; false
    // alone does not mean an error.
    return changes > 0;
}

bool ExecConsoleSQL(const QString& sql, ResultSet* rows, qint64* changes) {
    SqlConnection* connection = ConnectionFor(QStringLiteral("ExecSQL"));
    if (!connection)
        return false;
    SqlError error;
    // Takes the rows when the caller wants none.
    ResultSet local;
    // The guard covers this one call. Left on, it would hold the program's own statements on the
    // shared connection to the console's limits.
    connection->SetConsoleGuard(true);
    const bool ok = connection->Query(sql, {}, rows ? rows : &local, changes, &error);
    connection->SetConsoleGuard(false);
    // The program shares this connection: a transaction left open here would swallow every later change and
    // lose it when the program ends.
    if (connection->InTransaction()) {
        // Kept apart from error, which must still hold the console statement's own failure for the
        // report at the end.
        SqlError ignored;
        qint64 none = 0;
        connection->Execute(QStringLiteral("ROLLBACK"), {}, &none, &ignored);
        ShowTip(QStringLiteral("语句开始的事务没有提交（COMMIT），已经撤销。"));
        if (changes)
            *changes = 0;
    }
    // Nor may the program go on with settings other than its own (a journal switched off, a connection made
    // read-only or holding the file for itself): such a connection is closed, and the next use opens one
    // with the program's settings.
    if (!connection->ChangedSettings().isEmpty())
        DatabaseSession::CloseConnection();
    // Reported only after the connection has been put in order, because statements that fail
    // halfway can also leave a transaction open or a setting changed.
    if (!ok) {
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return false;
    }
    return true;
}

// A statement that changed no row answers 0 as well; without that check the id of an earlier
// insert could be taken for the new one.
qint64 ExecSQLWithId(const QString& sql, const SqlParams& params) {
    SqlConnection* connection = ConnectionFor(QStringLiteral("ExecSQL"));
    if (!connection)
        return 0;
    SqlError error;
    qint64 changes = 0;
    if (!connection->Execute(sql, params, &changes, &error)) {
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return 0;
    }
    // The row id belongs to this connection: no other statement ran on it in between.
    return changes > 0 ? connection->LastInsertRowId() : 0;
}

bool ExecSQLWithBlob(const QString& sql, const QString& paramName, const QByteArray& bytes,
                     const SqlParams& params) {
    // The test is for null, not for empty: a zero-length array that is not null passes and is
    // stored as an empty blob.
    if (paramName.trimmed().isEmpty() || bytes.isNull())
        return false;
    SqlConnection* connection = ConnectionFor(QStringLiteral("ExecSQL"));
    if (!connection)
        return false;
    SqlError error;
    qint64 changes = 0;
    if (!connection->Execute(sql, params, &changes, &error, {{paramName.trimmed(), bytes}})) {
        ShowMethodError(QStringLiteral("ExecSQL"), error.message);
        return false;
    }
    return changes > 0;
}

namespace {

// Empty text stands for success, as in the key routines that pass this on.
QString SettingsWritten(bool written) {
    return written ? QString() : QStringLiteral("无法写入设置文件（%1）").arg(kConfigFile);
}

} // namespace

QString EncryptDatabaseFile() {
    const SqlConnection::Options current = DatabaseSession::CurrentOptions();
    // The current options serve twice: they describe how the file opens today, and their key is
    // the one to put on it.
    return DatabaseCipher::Rekey(current, /*encrypt=*/true, current.key,
                                 [] { return SettingsWritten(DeleteSetting(Setting::DBPwdEmpty)); });
}

QString DecryptDatabaseFile() {
    return DatabaseCipher::Rekey(DatabaseSession::CurrentOptions(), /*encrypt=*/false, {},
                                 [] { return SettingsWritten(WriteSetting(Setting::DBPwdEmpty, true)); });
}

void ShowDone(const QString& text) {
    UiPrompt::Current().Message(UiPrompt::Kind::Done, QStringLiteral("完成"), text);
}

void ShowError(const QString& text) {
    UiPrompt::Current().Message(UiPrompt::Kind::Error, QStringLiteral("错误"), text);
}

bool AskConfirm(const QString& text) {
    return UiPrompt::Current().Ask(QStringLiteral("确认"), text);
}

void ShowTip(const QString& text) {
    UiPrompt::Current().Message(UiPrompt::Kind::Tip, QStringLiteral("提示"), text);
}

void ShowMessage(const QString& text) {
    UiPrompt::Current().Message(UiPrompt::Kind::Plain, kProductName, text);
}

void ShowMethodError(const QString& method, const QString& error) {
    // For "GetQuery" and "no such table" the box shows 【方法】GetQuery, a blank line, 【详情】 and then
    // the error on its own line.
    ShowError(QStringLiteral("【方法】") + method + QStringLiteral("\n\n【详情】\n") + error);
}
