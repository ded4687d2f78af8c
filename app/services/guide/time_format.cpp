/*
 * Writes a moment as a clock time. Both public forms first convert it to a zone, the system's or
 * the given one, and share one formatter for the two clock styles.
 */
#include "services/guide/time_format.h"

namespace brintle {

namespace {

QString clockText(const QTime &local, bool use24Hour)
{
    const QString minute = QStringLiteral("%1").arg(local.minute(), 2, 10, QLatin1Char('0'));
    if (use24Hour)
        return QStringLiteral("%1:%2").arg(local.hour(), 2, 10, QLatin1Char('0')).arg(minute);
    // Hours 0 and 12 both read as 12, and 13 reads as 1; AM or PM tells them apart.
    const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(minute, local.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace

QString fmtTime(const QDateTime &time, bool use24Hour)
{
    return clockText(time.toLocalTime().time(), use24Hour);
}

QString fmtTime(const QDateTime &time, bool use24Hour, const QTimeZone &zone)
{
    return clockText(time.toTimeZone(zone).time(), use24Hour);
}

} // namespace brintle
