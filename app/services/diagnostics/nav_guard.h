#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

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

} // namespace brintle
