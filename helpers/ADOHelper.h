#pragma once

#include "db/ResultSet.h"
#include "db/SqlConnection.h"

#include <QString>
#include <QStringList>

// The routines through which every window reads and changes the database, and the message boxes through
// which it speaks to the user. Values from the user are always bound parameters ("?" in the SQL, values in
// params), never pieces of the SQL text. Each routine reports its own failure with ShowMethodError and
// answers false / 0 / a closed result; none lets an error escape.

// True when the database file opens with the current key settings (a fresh connection is made). When it
// does not, reason (if given) receives why (never the key); nothing is shown.
bool TestConnection(QString* reason = nullptr);
// The same for a database that options describe (a server's settings not saved yet): a connection of its
// own is opened and closed again; the shared one is left as it is.
bool TestConnection(const SqlConnection::Options& options, QString* reason = nullptr);

// Fetches the whole result of sql into query; false (query closed) after a reported error.
bool GetQuery(ResultSet& query, const QString& sql, const SqlParams& params = {});
// True when sql returns at least one row; false also after a reported error.
bool Exists(const QString& sql, const SqlParams& params = {});
// True when some row of table has value in column (the value is bound, compared exactly, not trimmed).
bool Exists(const QString& table, const QString& column, const QString& value);
// True when the statement (or statements, separated by ";") changed at least one row.
bool ExecSQL(const QString& sql, const SqlParams& params = {});
// Runs an insert; the row id the database gave the new row, or 0 after a reported error.
qint64 ExecSQLWithId(const QString& sql, const SqlParams& params = {});
// Runs sql with the parameter ":paramName" bound to bytes as a blob; true when a row changed. A blank name
// or a null byte array does nothing and answers false.
bool ExecSQLWithBlob(const QString& sql, const QString& paramName, const QByteArray& bytes,
                     const SqlParams& params = {});

// Runs statements typed into the developer console: like ExecSQL (errors reported as "ExecSQL"), but a
// PRAGMA other than a read-only question (SqlConnection::SetConsoleGuard) and statements that would attach
// files, load extensions or write the database elsewhere are refused. rows receives the rows of the last
// statement that returns any; changes the rows changed. A transaction the statements begin and do not end is
// rolled back (and the user told), so that it cannot hold the program's later changes; a connection whose
// settings are no longer the program's is closed and opened anew at the next use.
bool ExecConsoleSQL(const QString& sql, ResultSet* rows, qint64* changes);

// Puts the key on the database file (the caller has set the cipher-key flag to "no key" first) or takes it
// off (flag set to "has key" first). The file is rewritten into a copy that is checked before it replaces
// the original, and the settings file is made to say so (DBPwdEmpty removed, or written true) while the
// original is still kept; on any failure the original stays as it was and the reason is returned. Empty text
// means success. The caller's flag is not changed.
QString EncryptDatabaseFile();
QString DecryptDatabaseFile();

// The four message boxes and the error report.
void ShowDone(const QString& text);
void ShowError(const QString& text);
bool AskConfirm(const QString& text);
void ShowTip(const QString& text);
// A plain message box with the program's title.
void ShowMessage(const QString& text);
void ShowMethodError(const QString& method, const QString& error);

inline const QString kProductName = QStringLiteral("晓舟收费宝");
