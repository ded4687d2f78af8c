/*
 * Reads the built-in release key and checks detached signatures with libsodium. Bad input, or a
 * library that cannot start, gives an empty key or false, never an exception.
 */
#include "services/update/release_key.h"

#include <sodium.h>

#ifndef BRINTLE_UPDATE_PUBLIC_KEY
#define BRINTLE_UPDATE_PUBLIC_KEY ""
#endif

namespace brintle {

namespace {

bool sodiumReady()
{
    // Runs once per process, and a failure is remembered. A second sodium_init would answer 1,
    // which also counts as success.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QByteArray builtInReleaseKey()
{
    return parseReleaseKey(QString::fromLatin1(BRINTLE_UPDATE_PUBLIC_KEY));
}

QByteArray parseReleaseKey(QStringView hex)
{
    hex = hex.trimmed();
    if (hex.size() != kReleaseKeyBytes * 2)
        return {};
    // Checked by hand because fromHex skips characters that are not hexadecimal and would return a
    // shorter key.
    for (const QChar c : hex) {
        const bool digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit)
            return {};
    }
    return QByteArray::fromHex(hex.toLatin1());
}

bool verifyReleaseSignature(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey)
{
    // libsodium takes no lengths for these two and reads 64 and 32 bytes regardless, so the sizes
    // must be checked before the call.
    if (signature.size() != kReleaseSignatureBytes || publicKey.size() != kReleaseKeyBytes || !sodiumReady())
        return false;
    static const unsigned char nothing = 0; // libsodium wants a pointer even for no bytes
    const auto *bytes = data.isEmpty() ? &nothing : reinterpret_cast<const unsigned char *>(data.data());
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.data()), bytes,
                                       quint64(data.size()), reinterpret_cast<const unsigned char *>(publicKey.data()))
        == 0;
}

} // namespace brintle
