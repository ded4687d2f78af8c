/*
 * Turns a playback position into clock text by splitting whole seconds into hours, minutes and
 * seconds.
 */
#include "services/playback/play_choices.h"

namespace brintle {

QString clock(std::chrono::milliseconds duration)
{
    // Fractions are cut, not rounded: 59,999 ms counts as 59 seconds and reads 0:59.
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace brintle
