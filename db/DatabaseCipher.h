#pragma once

#include "db/SqlConnection.h"

#include <functional>

// Puts a cipher key on a database file, changes it or takes it off, in place and safely: the data is
// exported into a new file beside the original ("Data.dll.rekey"), the copy is checked (it opens with the
// new key, passes the integrity check and holds as many rows in every table as the original) and renamed
// over the original, and the file under the real name is checked once more. While the copy takes the
// original's place the original is kept under a second name ("Data.dll.rekey-old", a hard link, so no
// second copy of the data is written); it goes as soon as the file in place passes the check. Nothing is
// left behind: no copy of the data outlives the operation, least of all one without the key. On any failure
// the original stays (or is put back) as it was and the copy is removed.
namespace DatabaseCipher {

// Rewrites the file source.path, opened as source describes, so that it carries targetKey (encrypt = true)
// or no key (encrypt = false); a server database (source.kind) is refused. Empty text on success, otherwise
// the reason. Closes the shared connection. commit (when given) records the new state elsewhere (the settings
// file) once the new file is in place and checked, while the original is still kept: it answers empty text,
// or the reason it failed, and then the original is put back. A run killed before commit is undone at the
// next start, one killed after it is finished (RecoverInterruptedRekey).
QString Rekey(const SqlConnection::Options& source, bool encrypt, const QByteArray& targetKey = {},
              const std::function<QString()>& commit = {});

// Cleans up after a Rekey that was killed part-way, for the file that current describes (nothing for a
// server database): the unfinished
// copy goes, and of the original kept aside and the file under the real name the one that opens with the
// current key settings stays under the real name. A kept original that neither settles is left alone.
// Answers a note for the user when the original was put back, empty text otherwise.
QString RecoverInterruptedRekey(const SqlConnection::Options& current);

// True when the file starts with the header of a plain (unencrypted) SQLite database.
bool IsPlainSqliteFile(const QString& path);

} // namespace DatabaseCipher
