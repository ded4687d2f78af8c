#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brintle::testprovider {

// Appends a JSON string literal. Slashes are escaped the way PHP servers do it, so clients
// meet "\/" in addresses as they do in the field.
void appendJsonString(std::string &out, std::string_view text);

// Appends text escaped for XML content and attribute values.
void appendXmlText(std::string &out, std::string_view text);

void appendInt(std::string &out, std::int64_t value);

[[nodiscard]] std::string base64(std::string_view bytes);

// gzip container (RFC 1952) of the bytes, as a .gz file holds it.
[[nodiscard]] std::string gzipBytes(std::string_view bytes, int level = 6);
// The content of a gzip container; throws on damaged data.
[[nodiscard]] std::string gunzipBytes(std::string_view bytes);

// Seconds since the epoch as "YYYY-MM-DD HH:MM:SS" and as the compact "YYYYMMDDHHMMSS".
[[nodiscard]] std::string isoDateTime(std::int64_t epochSeconds);
void appendCompactDateTime(std::string &out, std::int64_t epochSeconds);

// Deterministic per-item randomness: every item draws from its own stream keyed by the
// seed, a salt for the kind of item and the item's number, so no item depends on how many
// numbers the items before it drew.
class Rng
{
public:
    Rng(std::uint64_t seed, std::uint64_t salt, std::uint64_t index);
    std::uint64_t next();
    // Uniform in [0, bound).
    std::uint32_t below(std::uint32_t bound);
    // True with the given chance in percent.
    bool percent(std::uint32_t chance);
    template<typename T, std::size_t N>
    const T &pick(const T (&items)[N])
    {
        return items[below(static_cast<std::uint32_t>(N))];
    }

private:
    std::uint64_t m_state;
};

[[nodiscard]] std::uint64_t hashText(std::string_view text);

} // namespace brintle::testprovider
