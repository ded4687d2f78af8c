#pragma once

#include <QtGlobal>

#include <optional>

namespace brintle {

// Zapping is flicking through channels: the channel step a player collects from up and down presses
// before it really switches.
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
