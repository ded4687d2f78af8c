#pragma once

#include <memory>

namespace brintle {

class WakeLock;

// The program's one "keep the display awake" switch, served by the host's wake_lock plug-in.
// Players turn it on when they start a stream and off when they end it; a player that hands its
// engine on (to the mini player, the watch page) leaves it on for the receiver, who turns it off
// when it ends. Setting it twice never stacks: the plug-in holds at most one inhibition.
// Without the plug-in (tests, a host without it) the switch does nothing.
class KeepAwake
{
public:
    KeepAwake() = delete;

    static void setOn(bool on);
    [[nodiscard]] static bool on();
    // Tests put in their own lock; null goes back to the host's plug-in.
    static void useForTesting(std::shared_ptr<WakeLock> lock);
};

} // namespace brintle
