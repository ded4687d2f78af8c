#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Misbehaviour the server can be told to show on one route, so clients can be tested
// against the ways real providers fail.
namespace brintle::testprovider {

enum class FaultKind {
    None,
    AuthZero, // player API routes: {"user_info":{"auth":0}}; others: 401
    Status401,
    Status404,
    Status500,
    NotJson,         // status 200 with an HTML error page as body
    JsonArray,       // [] where an object is expected
    JsonObject,      // {} where an array is expected
    SlowFirstByte,   // waits `millis` (default 3,000) before answering normally
    HeadThenStall,   // status line and headers of the normal answer, then nothing
    StallMidway,     // headers and half of the normal body, then nothing
    ConnectionReset, // TCP reset before any byte of the answer
    GzipBomb,        // Content-Encoding gzip whose body inflates to `bytes` (default 1 GiB)
    HugeBody,        // a body of `bytes` (default 1 GiB) with its Content-Length
    HugeChunked,     // the same without a length, in chunks
    Trickle,         // the normal answer given out steadily over `millis` (default 40,000)
    NotHttp,         // a line that is no HTTP status line, then the connection closes
    CutBody,         // the normal answer's length announced, half its body sent, then closed
    BadChunks,       // a chunked answer whose second chunk size is not hexadecimal
    Hold,            // nothing until the fault is switched off, then the normal answer
};

struct Fault {
    FaultKind kind = FaultKind::None;
    std::int64_t millis = 0; // SlowFirstByte: the delay; Trickle: the whole transfer
    std::int64_t bytes = 0;  // GzipBomb, HugeBody, HugeChunked: the size
};

// Names used on the command line and over HTTP: "auth0", "401", "404", "500", "not-json",
// "array", "object", "slow[:MS]", "head-stall", "stall-midway", "reset", "gzip-bomb[:BYTES]",
// "huge[:BYTES]", "huge-chunked[:BYTES]", "trickle[:MS]", "not-http", "cut-body", "bad-chunks", "hold".
[[nodiscard]] std::optional<Fault> parseFault(std::string_view text);
[[nodiscard]] std::string_view faultName(FaultKind kind);
[[nodiscard]] const std::vector<FaultKind> &allFaultKinds();

// Route names a fault can be put on: "auth" (sign-in) and the player API actions
// (get_live_categories ... get_short_epg), "get.php", "xmltv.php", "epg" (epg.xml and
// epg.xml.gz), "live", "movie", "series", "timeshift", "hls", "media", "images",
// "countries", "free", "check", "metadata" (the metadata service's /3/ API), one list of
// that service alone ("metadata/movie/popular" and the other five lists), or "*" for every route.
[[nodiscard]] const std::vector<std::string_view> &routeNames();

// "ROUTE=KIND[:N]" as given to --fault.
[[nodiscard]] std::optional<std::pair<std::string, Fault>> parseFaultSwitch(std::string_view text);

} // namespace brintle::testprovider
