/*
 * Collects channel steps into one pending index that take hands over once; with 10 channels,
 * stepping -1 from 0 gives 9.
 */
#include "services/playback/zap.h"

#include <utility>

namespace brintle {

int Zap::step(int current, int delta, int count)
{
    if (count <= 0)
        return current;
    const int base = m_pending.value_or(current);
    const int next = static_cast<int>(((static_cast<qint64>(base) + delta) % count + count) % count);
    m_pending = next;
    return next;
}

std::optional<int> Zap::take()
{
    return std::exchange(m_pending, std::nullopt);
}

} // namespace brintle
