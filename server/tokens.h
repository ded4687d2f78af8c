#pragma once

#include <string>
#include <string_view>

namespace brintle::syncserver {

// A new bearer token: 32 random bytes, base64url without padding (43 characters).
[[nodiscard]] std::string newToken();

// What the database keeps of a token: its SHA-256 digest (32 bytes), so a copy of the
// database signs nobody in.
[[nodiscard]] std::string tokenDigest(std::string_view token);

// The token of an "Authorization: Bearer …" header value; empty when there is none.
[[nodiscard]] std::string_view bearerToken(std::string_view authorization);

} // namespace brintle::syncserver
