/*
 * Makes bearer tokens, digests them for storage and cuts them out of a header value. The digest
 * has no salt, so equal tokens give equal digests and one can be looked up by the other.
 */
#include "tokens.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

namespace brintle::syncserver {

std::string newToken()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    // The length counts the closing zero: 44 bytes for 43 characters, so the array converts to a
    // string as it is.
    char text[sodium_base64_ENCODED_LEN(sizeof random, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, random, sizeof random, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(random, sizeof random);
    return text;
}

std::string tokenDigest(std::string_view token)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(token.data()), token.size());
    // The length is explicit because a raw digest may contain zero bytes.
    return {reinterpret_cast<const char *>(digest), sizeof digest};
}

std::string_view bearerToken(std::string_view authorization)
{
    constexpr std::string_view scheme = "bearer";
    if (authorization.size() <= scheme.size())
        return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != scheme[i])
            return {};
    // Never empty after the length check above, so front() is valid.
    std::string_view rest = authorization.substr(scheme.size());
    if (rest.front() != ' ')
        return {};
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    // A view into the caller's header, valid only as long as that is.
    return rest;
}

} // namespace brintle::syncserver
