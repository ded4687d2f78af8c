#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace brintle {

// One guard for the whole program against opening two screens or two players from one
// double press: a navigation is allowed at most once per gap.
class NavGuard
{
public:
    // Wall-clock milliseconds; tests put in their own.
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds kGap{700};

    // True (and remembered) when no navigation was allowed within the gap or the clock went
    // back; false otherwise, and the caller then does nothing.
    [[nodiscard]] static bool allow();

    static void setClock(Clock clock);
    static void setGap(std::chrono::milliseconds gap);
    // Forgets the last allowed navigation and restores the real clock and gap.
    static void reset();
};

// The channel step a player collects from up and down presses before it really switches.
class Zap
{
public:
    // Steps from the pending index (or the current one) by delta, wrapping within count
    // channels; the result becomes the pending index. count must be greater than 0.
    int step(int current, int delta, int count);
    // The pending index, cleared.
    std::optional<int> take();
    [[nodiscard]] std::optional<int> pending() const { return m_pending; }

private:
    std::optional<int> m_pending;
};

} // namespace brintle
