#pragma once

#include <QString>

#include <optional>

namespace brintle {

// The zero-based position of a channel number typed on the remote, or none when the
// text is not a number from 1 to count.
[[nodiscard]] std::optional<int> channelIndexForDigits(const QString &typed, int count);

} // namespace brintle
