#pragma once

#include <QString>

// Login passwords are kept as salted Argon2id hashes (libsodium's "$argon2id$..." strings), never as typed.
namespace PasswordHash {

// The hash of password; empty text only when the machine runs out of memory.
QString Hash(const QString& password);
// True when password is the one whose hash is stored.
bool Verify(const QString& stored, const QString& password);

} // namespace PasswordHash
