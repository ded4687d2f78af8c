/*
 * Answers how long an e-mail must wait before its next password attempt, from a queue of failure
 * times kept per key. Calls to failed add a time, succeeded forgets the key, and waitFor drops
 * expired times before it computes the wait. These three take m_mutex themselves, while dropOld
 * and makeRoom rely on their caller holding it.
 */
#include "login_throttle.h"

#include <algorithm>

namespace brintle::syncserver {

LoginThrottle::LoginThrottle(ThrottleRules rules, Clock clock)
    : m_rules(rules), m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{}

void LoginThrottle::dropOld(std::deque<TimePoint> &times, TimePoint now) const
{
    while (!times.empty() && now - times.front() >= m_rules.window)
        times.pop_front();
}

std::chrono::seconds LoginThrottle::waitFor(const std::string &emailKey)
{
    const TimePoint now = m_clock();
    std::lock_guard lock(m_mutex);
    const auto it = m_failures.find(emailKey);
    if (it == m_failures.end())
        return std::chrono::seconds(0);
    dropOld(it->second, now);
    if (static_cast<int>(it->second.size()) < m_rules.failures) {
        if (it->second.empty())
            m_failures.erase(it);
        return std::chrono::seconds(0);
    }
    // The attempt may go ahead once the oldest failure that keeps the count full is out.
    const TimePoint freeAt =
        it->second[it->second.size() - static_cast<std::size_t>(m_rules.failures)] + m_rules.window;
    // With 10 failures allowed in 900 s and the oldest of 10 at t=100, freeAt is 1000, so at t=400
    // the wait is 600 s. Rounding up keeps a caller from coming back a fraction too early.
    const auto left = std::chrono::ceil<std::chrono::seconds>(freeAt - now);
    return std::max(left, std::chrono::seconds(1));
}

void LoginThrottle::failed(const std::string &emailKey)
{
    const TimePoint now = m_clock();
    std::lock_guard lock(m_mutex);
    // Only a new key can grow the map, so an e-mail already tracked never pushes another one out.
    if (!m_failures.contains(emailKey) && m_failures.size() >= m_rules.tracked)
        makeRoom(now);
    auto &times = m_failures[emailKey];
    dropOld(times, now);
    times.push_back(now);
    // Only the last `failures` matter for the answer.
    while (static_cast<int>(times.size()) > m_rules.failures)
        times.pop_front();
}

void LoginThrottle::succeeded(const std::string &emailKey)
{
    std::lock_guard lock(m_mutex);
    m_failures.erase(emailKey);
}

void LoginThrottle::makeRoom(TimePoint now)
{
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        dropOld(it->second, now);
        it = it->second.empty() ? m_failures.erase(it) : std::next(it);
    }
    if (m_failures.size() < m_rules.tracked)
        return;
    // The sweep above erased the empty queues, so back() is valid for each entry left.
    const auto idlest = std::min_element(m_failures.begin(), m_failures.end(), [](const auto &a, const auto &b) {
        return a.second.back() < b.second.back();
    });
    m_failures.erase(idlest);
}

} // namespace brintle::syncserver
