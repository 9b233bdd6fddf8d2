#pragma once

#include "db/SqlConnection.h"

// Puts a cipher key on a database file, changes it or takes it off, in place and safely: the data is
// exported into a new file beside the original, the copy is checked (it opens with the new key, passes the
// integrity check and holds as many rows in every table as the original), the original is kept as a backup
// ("Data.dll.<time>.bak") and the copy is renamed over it. On any failure the original stays as it was and
// the copy is removed.
namespace DatabaseCipher {

// Rewrites the file source.path, opened as source describes, so that it carries targetKey (encrypt = true)
// or no key (encrypt = false). Empty text on success, otherwise the reason. Closes the shared connection.
QString Rekey(const SqlConnection::Options& source, bool encrypt, const QByteArray& targetKey = {});

// True when the file starts with the header of a plain (unencrypted) SQLite database.
bool IsPlainSqliteFile(const QString& path);

} // namespace DatabaseCipher
