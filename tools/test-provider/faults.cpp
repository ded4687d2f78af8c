/*
 * Translates between the text of fault switches and Fault values. A single table pairs kinds with
 * names, and parsing, naming and listing all read it, so a new fault needs a row there to be
 * usable from text. parseFaultSwitch splits off the route, checks it against routeNames and leaves
 * the rest to parseFault. Text that does not fit completely gives an empty optional, not a partly
 * filled result.
 */
#include "faults.h"

#include <algorithm>
#include <charconv>

namespace brintle::testprovider {

namespace {

struct Named {
    FaultKind kind;
    std::string_view name;
};

// FaultKind::None has no row: parseFault handles "none" by itself, faultName falls back to it, and
// allFaultKinds leaves it out. The row order is the order in which allFaultKinds lists the kinds.
constexpr Named kNames[] = {
    {FaultKind::AuthZero, "auth0"},
    {FaultKind::Status401, "401"},
    {FaultKind::Status404, "404"},
    {FaultKind::Status500, "500"},
    {FaultKind::NotJson, "not-json"},
    {FaultKind::JsonArray, "array"},
    {FaultKind::JsonObject, "object"},
    {FaultKind::SlowFirstByte, "slow"},
    {FaultKind::HeadThenStall, "head-stall"},
    {FaultKind::StallMidway, "stall-midway"},
    {FaultKind::ConnectionReset, "reset"},
    {FaultKind::GzipBomb, "gzip-bomb"},
    {FaultKind::HugeBody, "huge"},
    {FaultKind::HugeChunked, "huge-chunked"},
    {FaultKind::Trickle, "trickle"},
    {FaultKind::NotHttp, "not-http"},
    {FaultKind::CutBody, "cut-body"},
    {FaultKind::BadChunks, "bad-chunks"},
    {FaultKind::Hold, "hold"},
};

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

} // namespace

std::optional<Fault> parseFault(std::string_view text)
{
    std::string_view name = text;
    std::optional<std::int64_t> number;
    // Splits at the first colon: "slow:500" gives the name "slow" and the number 500, while "slow"
    // leaves the number empty so that a default can apply.
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        name = text.substr(0, colon);
        const std::string_view digits = text.substr(colon + 1);
        std::int64_t value = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The number has to use up the rest of the text, so "slow:", "slow:5s" and "slow:1:2" are
        // refused, as are negative values and those too large for 64 bits.
        if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || value < 0)
            return std::nullopt;
        number = value;
    }
    // With a number, as in "none:5", this does not match, and the table has no such name either,
    // so the text is refused.
    if (name == "none" && !number)
        return Fault{};
    for (const auto &n : kNames) {
        if (n.name != name)
            continue;
        Fault fault{n.kind, 0, 0};
        switch (n.kind) {
        case FaultKind::SlowFirstByte:
            // An explicit 0 is kept; the default stands in only when no number was given.
            fault.millis = number.value_or(3000);
            break;
        case FaultKind::Trickle:
            fault.millis = number.value_or(40000);
            break;
        case FaultKind::GzipBomb:
        case FaultKind::HugeBody:
        case FaultKind::HugeChunked:
            fault.bytes = number.value_or(kGiB);
            break;
        default:
            // The remaining kinds take no number, so "404:5" is an error and the number is not
            // silently dropped.
            if (number)
                return std::nullopt;
        }
        return fault;
    }
    return std::nullopt;
}

std::string_view faultName(FaultKind kind)
{
    for (const auto &n : kNames)
        if (n.kind == kind)
            return n.name;
    return "none";
}

const std::vector<FaultKind> &allFaultKinds()
{
    // Built from the table on first use and kept for the life of the program, so callers may hold
    // on to the reference.
    static const std::vector<FaultKind> kinds = [] {
        std::vector<FaultKind> out;
        for (const auto &n : kNames)
            out.push_back(n.kind);
        return out;
    }();
    return kinds;
}

const std::vector<std::string_view> &routeNames()
{
    // The names are matched exactly, as whole strings: a metadata list that is not spelled out
    // here cannot be given a fault of its own.
    static const std::vector<std::string_view> names = {"*",
                                                        "auth",
                                                        "get_live_categories",
                                                        "get_live_streams",
                                                        "get_vod_categories",
                                                        "get_vod_streams",
                                                        "get_series_categories",
                                                        "get_series",
                                                        "get_vod_info",
                                                        "get_series_info",
                                                        "get_short_epg",
                                                        "get.php",
                                                        "xmltv.php",
                                                        "epg",
                                                        "live",
                                                        "movie",
                                                        "series",
                                                        "timeshift",
                                                        "hls",
                                                        "media",
                                                        "images",
                                                        "countries",
                                                        "free",
                                                        "check",
                                                        "metadata",
                                                        "metadata/trending/movie/week",
                                                        "metadata/trending/tv/week",
                                                        "metadata/movie/popular",
                                                        "metadata/tv/popular",
                                                        "metadata/movie/top_rated",
                                                        "metadata/tv/top_rated"};
    return names;
}

std::optional<std::pair<std::string, Fault>> parseFaultSwitch(std::string_view text)
{
    // Splits at the first equals sign, so "auth=slow:500" becomes the route "auth" and a delay of
    // 500 ms.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const std::string_view route = text.substr(0, eq);
    const auto &names = routeNames();
    if (std::find(names.begin(), names.end(), route) == names.end())
        return std::nullopt;
    // "none" parses too, so "auth=none" is a valid switch that yields FaultKind::None for the
    // route.
    const auto fault = parseFault(text.substr(eq + 1));
    if (!fault)
        return std::nullopt;
    // The route is copied into a string, so the result does not depend on how long the text lives.
    return std::make_pair(std::string(route), *fault);
}

} // namespace brintle::testprovider
