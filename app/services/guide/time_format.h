#pragma once

#include <QDateTime>
#include <QString>

namespace brintle {

// The local time of day as the user reads it: "07:05" on the 24-hour clock, "7:05 AM" otherwise.
[[nodiscard]] QString fmtTime(const QDateTime &time, bool use24Hour);

} // namespace brintle
