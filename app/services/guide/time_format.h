#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace brintle {

// The local time of day as the user reads it: "07:05" on the 24-hour clock, "7:05 AM" otherwise.
[[nodiscard]] QString fmtTime(const QDateTime &time, bool use24Hour);
// The same, read in `zone` instead of the system's.
[[nodiscard]] QString fmtTime(const QDateTime &time, bool use24Hour, const QTimeZone &zone);

} // namespace brintle
