#pragma once

namespace brintle {

// Keeps the display from blanking while a video plays. One switch for the whole program: on
// holds at most one inhibition however often it is set, off releases it. The player that holds
// the engine holds the switch; a hand-over leaves it on for the receiver, who turns it off.
class WakeLock
{
public:
    static constexpr const char *kKind = "wake_lock";
    virtual ~WakeLock() = default;
    virtual void setAwake(bool on) = 0;
    [[nodiscard]] virtual bool awake() const = 0;
};

} // namespace brintle
