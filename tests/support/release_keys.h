#pragma once

// Release signing keys made as a test runs; no key is ever stored with the tests. A test that
// includes this links libsodium.

#include <QByteArray>

#include <sodium.h>

#include <gtest/gtest.h>

#include <string>

namespace brintle::test {

struct KeyPair {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};

    KeyPair()
    {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    // A detached signature of `data`.
    [[nodiscard]] std::string sign(const QByteArray &data) const
    {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

} // namespace brintle::test
