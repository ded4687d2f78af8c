#pragma once

// The key that release archives are signed with. Only its public half is built in (the CMake
// option BRINTLE_UPDATE_PUBLIC_KEY); it is deliberately no setting, so neither sync nor a
// restored backup can change whom updates are trusted from.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace brintle {

inline constexpr qsizetype kReleaseKeyBytes = 32;
inline constexpr qsizetype kReleaseSignatureBytes = 64;

// The public key this build trusts, 32 bytes; empty when it was built without one.
[[nodiscard]] QByteArray builtInReleaseKey();

// A public key written as 64 hexadecimal digits (surrounding blanks allowed), as 32 bytes;
// empty for anything else.
[[nodiscard]] QByteArray parseReleaseKey(QStringView hex);

// Whether `signature` is a detached Ed25519 signature of `data` made with the secret half of
// `publicKey`. False for a key or signature of the wrong length.
[[nodiscard]] bool verifyReleaseSignature(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey);

} // namespace brintle
