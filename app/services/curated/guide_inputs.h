#pragma once

#include "models/media.h"
#include "services/guide/xmltv.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace brintle {

// A channel's guide programmes, sorted by start; null or empty without a guide. The homes pass
// AppState's look-up.
using ProgrammesFor = std::function<ProgrammeListPtr(const MediaItemPtr &channel)>;

// The end of the evening the tonight and matchday rows look ahead to: 28 hours of elapsed time
// after the start of today in `zone`, which is tomorrow at 04:00, or 03:00 or 05:00 when the
// clocks change in between.
[[nodiscard]] inline QDateTime nightEnd(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone())
{
    constexpr qint64 hoursMs = 28LL * 3600 * 1000;
    // startOfDay also finds the day's start where a clock change skips midnight.
    const QDateTime dayStart = now.toTimeZone(zone).date().startOfDay(zone);
    return QDateTime::fromMSecsSinceEpoch(dayStart.toMSecsSinceEpoch() + hoursMs, zone);
}

} // namespace brintle
