#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brintle::syncserver {

enum class BodyStatus { ok, tooLarge, unreadable };

struct Body {
    BodyStatus status = BodyStatus::ok;
    // The connection is out of step: part of the body was not read.
    bool restUnread = false;
    std::string text;
};

// The Content-Length of a body sent without chunks; none otherwise.
[[nodiscard]] std::optional<std::size_t> declaredLength(const httplib::Request &req);

// Reads the request body, keeping at most `cap` bytes: the library's own size limit applies
// to bodies with a Content-Length only, a chunked one would be read whole. A larger body is
// read on and dropped up to `drainLimit` bytes, so that the client, still sending, gets the
// answer instead of a reset connection; past that it is left unread.
[[nodiscard]] Body readBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap,
                            std::size_t drainLimit);
// Reads and drops the body of a request answered without it; false when it is larger than
// `drainLimit` and its rest is still unread.
[[nodiscard]] bool skipBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t drainLimit);

// The body as a JSON object; none for anything else, also for members nested more than one
// level deep: no call takes such members, and deep nesting would only cost memory.
[[nodiscard]] std::optional<nlohmann::json> parseFlatObject(const std::string &text);

[[nodiscard]] bool isValidUtf8(std::string_view text);
// Valid UTF-8 without C0, DEL or C1 control characters.
[[nodiscard]] bool isPrintableUtf8(std::string_view text);
// Characters (code points) of valid UTF-8.
[[nodiscard]] std::size_t utf8Length(std::string_view text);

} // namespace brintle::syncserver
