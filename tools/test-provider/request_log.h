#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brintle::testprovider {

struct LoggedRequest {
    std::int64_t id = 0;
    std::int64_t epochMs = 0; // wall clock when the request arrived
    double startMs = 0;       // since the server started, when the request arrived
    double endMs = -1;        // when the answer was written or given up; -1 while running
    int status = 0;
    std::string method;
    std::string path;
    std::string query; // as sent, without the "?"
    std::string route; // fault route name, see routeNames()
    // Names and values as received, sorted by name (the parser does not keep their order).
    std::vector<std::pair<std::string, std::string>> headers;

    [[nodiscard]] std::string header(std::string_view name) const; // case-insensitive, "" when absent
};

// Every request the server saw, in arrival order. Thread-safe.
class RequestLog
{
public:
    std::int64_t begin(LoggedRequest entry);
    // The end time is the first one given: the server gives it just before the last bytes
    // go out, so a client never sees an answer whose end is not logged yet, and again once
    // the connection is done with it, which only settles the status.
    void finish(std::int64_t id, int status, double endMs);
    [[nodiscard]] std::vector<LoggedRequest> snapshot() const;
    void clear();
    // One JSON object per line: id, epoch_ms, start_ms, end_ms, status, method, path, query,
    // route, headers (an array of [name, value] pairs).
    [[nodiscard]] std::string toJsonLines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedRequest> m_entries;
    std::int64_t m_nextId = 1;
};

[[nodiscard]] std::vector<LoggedRequest> parseJsonLines(const std::string &text);

} // namespace brintle::testprovider
