/*
 * Reads request bodies under a byte cap, parses them as shallow JSON objects and checks their text
 * as UTF-8. readBody and skipBody first look at the headers, refuse a declared length above the
 * drain limit without reading, and otherwise count bytes as the library's reader delivers them.
 * The UTF-8 checks share nextCodePoint, which moves the index past each character it accepts.
 */
#include "request_body.h"

#include <charconv>
#include <stdexcept>

namespace brintle::syncserver {

namespace {

// Thrown out of the JSON parser's callback to stop the parse at once; parseFlatObject catches it,
// so it does not reach callers.
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("nested too deep") {}
};

// Decodes one code point at `i`; -1 for a malformed sequence.
long nextCodePoint(std::string_view s, std::size_t &i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // The caller must make sure that `i` is inside the text.
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    long cp = 0;
    long least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return -1;
    }
    // This sum is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is refused before it is read.
    if (i + static_cast<std::size_t>(extra) >= s.size())
        return -1;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below the least value 0x80), surrogates and
    // values past the end of Unicode.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

} // namespace

std::optional<std::size_t> declaredLength(const httplib::Request &req)
{
    // With Transfer-Encoding present the body's size is not taken from Content-Length, even if
    // both are sent.
    if (!req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
        return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters and overflow both count as no length, so "12abc" is not read as 12.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A request with neither a length nor chunks has no body; the library would read one until
// the client closes the connection.
bool bodyFollows(const httplib::Request &req)
{
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

Body readBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap,
              std::size_t drainLimit)
{
    Body body;
    if (!bodyFollows(req))
        return body;
    const auto length = declaredLength(req);
    if (length && *length > drainLimit) {
        body.status = BodyStatus::tooLarge;
        body.restUnread = true;
        return body;
    }
    bool over = length && *length > cap;
    // Room for the whole body at once: growing step by step would copy it and hold the old
    // buffers for a while. Pages that are never written cost no memory.
    if (!over)
        body.text.reserve(length ? *length : cap);
    std::size_t seen = 0;
    // Returning false from the callback stops the reader, which then reports an incomplete body.
    const bool complete = reader([&](const char *data, std::size_t size) {
        seen += size;
        if (!over && seen <= cap) {
            body.text.append(data, size);
            return true;
        }
        if (!over) {
            over = true;
            // Assigning a fresh string gives up the reserved memory while the rest is drained;
            // clear() would usually keep it.
            body.text = std::string();
        }
        return seen <= drainLimit;
    });
    // With a cap of 100 and a drain limit of 1000, a chunked body of 300 bytes is tooLarge but
    // fully read, while one of 2000 is tooLarge with restUnread set.
    if (over || !complete) {
        body.status = over ? BodyStatus::tooLarge : BodyStatus::unreadable;
        body.restUnread = !complete;
        body.text = std::string();
    }
    return body;
}

bool skipBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t drainLimit)
{
    if (!bodyFollows(req))
        return true;
    if (const auto length = declaredLength(req); length && *length > drainLimit)
        return false;
    std::size_t seen = 0;
    return reader([&](const char *, std::size_t size) {
        seen += size;
        return seen <= drainLimit;
    });
}

std::optional<nlohmann::json> parseFlatObject(const std::string &text)
{
    try {
        // The final false turns off parse exceptions: bad syntax yields a discarded value, which
        // fails the is_object test below.
        auto parsed = nlohmann::json::parse(
            text,
            [](int depth, nlohmann::json::parse_event_t, nlohmann::json &) {
                // The root opens at depth 0. {"a":{"b":1}} reaches depth 2 and passes; in
                // {"a":{"b":{"c":1}}} the 1 is at depth 3 and throws.
                if (depth > 2)
                    throw TooDeep();
                return true;
            },
            false);
        if (!parsed.is_object())
            return std::nullopt;
        return parsed;
    } catch (const TooDeep &) {
        return std::nullopt;
    }
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
        if (nextCodePoint(text, i) < 0)
            return false;
    return true;
}

bool isPrintableUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const long cp = nextCodePoint(text, i);
        // The -1 of a malformed sequence is below 0x20, so this one test refuses it too.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
            return false;
    }
    return true;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    // Counts the bytes that start a character and skips continuation bytes: C3 A9 counts as one.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace brintle::syncserver
