/*
 * Hashes and checks passwords with libsodium, whose result string carries its own salt and costs,
 * so Verify needs nothing but that string and the password. The cost limits are shared: Hash
 * spends them, and IsUsable takes them as the ceiling before Verify computes anything.
 */
#include "db/PasswordHash.h"

#include <QRegularExpression>

#include <sodium.h>

namespace {

// The costs Hash uses: the most a stored hash may ask for.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// In bytes, whereas a stored hash states its memory in KiB, hence the division by 1024 in
// IsUsable.
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool SodiumReady() {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The static runs it once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString PasswordHash::Hash(const QString& password) {
    if (!SodiumReady())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), kOpsLimit,
                              kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool PasswordHash::IsUsable(const QString& stored) {
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>"
    static const QRegularExpression costs(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,10})\\$"));
    const QRegularExpressionMatch match = costs.match(stored);
    if (!match.hasMatch())
        return false;
    // At most ten digits were captured, so these conversions cannot overflow 64 bits.
    const qulonglong memoryKiB = match.captured(1).toULongLong();
    const qulonglong passes = match.captured(2).toULongLong();
    const qulonglong lanes = match.captured(3).toULongLong();
    return memoryKiB <= kMemLimit / 1024 && passes >= 1 && passes <= kOpsLimit && lanes == 1;
}

bool PasswordHash::Verify(const QString& stored, const QString& password) {
    if (!SodiumReady() || !IsUsable(stored))
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}
