/*
 * Keeps a mutex-guarded list of requests from arrival to answer and turns it into JSON lines and
 * back. begin() stores an entry and hands out the id that finish() needs later to fill in status
 * and end time. Writing works on a copy from snapshot(), so the lock is not held while JSON is
 * built. parseJsonLines() reads the same keys back and touches no log.
 */
#include "request_log.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <strings.h>

namespace brintle::testprovider {

// Sizes are compared first because strncasecmp alone would accept a longer key that merely starts
// with the name. With repeated headers the first one in the list wins.
std::string LoggedRequest::header(std::string_view name) const
{
    for (const auto &[key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

std::int64_t RequestLog::begin(LoggedRequest entry)
{
    std::lock_guard lock(m_mutex);
    // An id set by the caller is overwritten, which keeps ids unique and rising within this log.
    entry.id = m_nextId++;
    m_entries.push_back(std::move(entry));
    return m_entries.back().id;
}

void RequestLog::finish(std::int64_t id, int status, double endMs)
{
    std::lock_guard lock(m_mutex);
    // Searching from the newest entry finds recent requests in few steps. An id that clear() has
    // removed matches nothing and the call has no effect.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->id == id) {
            it->status = status;
            if (it->endMs < 0)
                it->endMs = endMs;
            return;
        }
    }
}

std::vector<LoggedRequest> RequestLog::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    // m_nextId keeps counting, so a late finish() for a cleared request cannot hit a newer entry.
    m_entries.clear();
}

std::string RequestLog::toJsonLines() const
{
    std::string out;
    // snapshot() takes the mutex itself; locking here as well would deadlock, since std::mutex is
    // not recursive.
    for (const auto &e : snapshot()) {
        nlohmann::ordered_json line;
        line["id"] = e.id;
        line["epoch_ms"] = e.epochMs;
        line["start_ms"] = e.startMs;
        line["end_ms"] = e.endMs;
        line["status"] = e.status;
        line["method"] = e.method;
        line["path"] = e.path;
        line["query"] = e.query;
        line["route"] = e.route;
        line["headers"] = nlohmann::ordered_json::array();
        for (const auto &[k, v] : e.headers)
            line["headers"].push_back({k, v});
        // Indent -1 keeps each object on one line. The replace handler turns invalid UTF-8 into
        // U+FFFD where dump() would otherwise throw.
        out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        out += '\n';
    }
    return out;
}

// Throws on malformed JSON, a missing key or a wrong type, and then the lines already read are
// lost too. Ids are kept as written.
std::vector<LoggedRequest> parseJsonLines(const std::string &text)
{
    std::vector<LoggedRequest> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto j = nlohmann::json::parse(line);
        LoggedRequest e;
        e.id = j.at("id").get<std::int64_t>();
        e.epochMs = j.at("epoch_ms").get<std::int64_t>();
        e.startMs = j.at("start_ms").get<double>();
        e.endMs = j.at("end_ms").get<double>();
        e.status = j.at("status").get<int>();
        e.method = j.at("method").get<std::string>();
        e.path = j.at("path").get<std::string>();
        e.query = j.at("query").get<std::string>();
        e.route = j.at("route").get<std::string>();
        for (const auto &h : j.at("headers"))
            e.headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace brintle::testprovider
