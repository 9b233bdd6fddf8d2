#pragma once

#include <QString>

// Login passwords are kept as salted Argon2id hashes (libsodium's "$argon2id$..." strings), never as typed.
namespace PasswordHash {

// The hash of password; empty text only when the machine runs out of memory.
QString Hash(const QString& password);
// True when stored is an Argon2id hash this program can check: its memory and time costs are no higher
// than those Hash uses. A hash asking for more (planted to make one login take minutes and gigabytes) is
// never computed.
bool IsUsable(const QString& stored);
// True when password is the one whose hash is stored; false also for a hash that is not usable.
bool Verify(const QString& stored, const QString& password);

} // namespace PasswordHash
