#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace brintle::syncserver {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct ThrottleRules {
    int failures = 10;
    std::chrono::seconds window{15 * 60};
    // E-mails tracked at once; past it the entry idle longest is forgotten.
    std::size_t tracked = 20000;
};

// Counts failed password checks per e-mail in a sliding window: with `failures` of them in
// the last `window`, further attempts are refused until the oldest one leaves the window.
class LoginThrottle
{
public:
    explicit LoginThrottle(ThrottleRules rules = {}, Clock clock = {});

    // Zero when an attempt may go ahead, else how long until it may (at least a second).
    [[nodiscard]] std::chrono::seconds waitFor(const std::string &emailKey);
    void failed(const std::string &emailKey);
    void succeeded(const std::string &emailKey);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    void dropOld(std::deque<TimePoint> &times, TimePoint now) const;
    void makeRoom(TimePoint now);

    ThrottleRules m_rules;
    Clock m_clock;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<TimePoint>> m_failures;
};

} // namespace brintle::syncserver
