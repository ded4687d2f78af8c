/*
 * Decides whether a navigation may go ahead by comparing the clock with the last one allowed, in a
 * state shared by the whole program.
 */
#include "services/diagnostics/nav_guard.h"

#include <QDateTime>

#include <utility>

namespace brintle {

namespace {

struct GuardState {
    NavGuard::Clock clock;
    std::chrono::milliseconds gap = NavGuard::kGap;
    std::optional<qint64> lastAllowed;
};

GuardState &state()
{
    static GuardState instance;
    return instance;
}

} // namespace

bool NavGuard::allow()
{
    GuardState &s = state();
    const qint64 now = s.clock ? s.clock() : QDateTime::currentMSecsSinceEpoch();
    // With a gap of 700 and the last one allowed at 1000, 1699 is refused and 1700 passes. A
    // refusal does not move the remembered time, so repeated presses cannot extend the wait.
    if (s.lastAllowed && now >= *s.lastAllowed && now - *s.lastAllowed < s.gap.count())
        return false;
    s.lastAllowed = now;
    return true;
}

void NavGuard::setClock(Clock clock)
{
    state().clock = std::move(clock);
}

void NavGuard::setGap(std::chrono::milliseconds gap)
{
    state().gap = gap;
}

void NavGuard::reset()
{
    state() = GuardState{};
}

} // namespace brintle
