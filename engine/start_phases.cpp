/*
 * Writes a line to stderr the first time a named start phase is reached, with the milliseconds
 * since launch, provided BRINTLE_START_PHASES is set. The first reach() fixes the zero point for
 * the whole run: the launch time in that variable or, failing that, the process start from
 * /proc/self/stat. Later calls measure against it with the matching clock.
 */
#include "start_phases.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace brintle {

namespace {

// Launcher readings must be a time since 1970, not a stray number such as "1".
constexpr double kEarliestLaunch = 1e9;
// The start time is the 22nd field of /proc/<pid>/stat: the 20th after the command name.
constexpr qsizetype kStartTimeField = 19;

double secondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// At most one of launched and startedUp is set; with neither, phases are reported as -1.
struct Phases {
    bool enabled = false;
    std::optional<double> launched;  // realtime seconds
    std::optional<double> startedUp; // boot-time seconds
    QSet<QString> reached;
};

Phases &phases()
{
    static Phases instance = [] {
        Phases p;
        p.enabled = qEnvironmentVariableIsSet("BRINTLE_START_PHASES");
        if (!p.enabled)
            return p;
        p.launched = StartPhases::launchedAt(qgetenv("BRINTLE_START_PHASES"));
        if (!p.launched) {
            // The kernel counts this start time in clock ticks since boot: at 100 ticks a second,
            // 12345 is 123.45 s.
            QFile stat(QStringLiteral("/proc/self/stat"));
            if (stat.open(QIODevice::ReadOnly))
                if (const std::optional<qint64> ticks = StartPhases::startTicks(stat.readLine()))
                    p.startedUp = double(*ticks) / double(sysconf(_SC_CLK_TCK));
        }
        return p;
    }();
    return instance;
}

} // namespace

std::optional<double> StartPhases::launchedAt(const QByteArray &setting)
{
    bool ok = false;
    const double seconds = setting.trimmed().toDouble(&ok);
    // A setting of "1" therefore still turns the report on, but leaves the zero point to the
    // process start.
    if (!ok || seconds < kEarliestLaunch)
        return std::nullopt;
    return seconds;
}

std::optional<qint64> StartPhases::startTicks(const QByteArray &statLine)
{
    // The command name in parentheses may hold spaces and parentheses itself.
    const qsizetype close = statLine.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // What follows the parenthesis begins with field 3 at index 0, so field 22 is at index 19.
    const QList<QByteArray> fields = statLine.mid(close + 1).simplified().split(' ');
    if (fields.size() <= kStartTimeField)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields.at(kStartTimeField).toLongLong(&ok);
    return ok ? std::optional<qint64>(ticks) : std::nullopt;
}

QByteArray StartPhases::line(const QString &phase, qint64 ms)
{
    return QByteArrayLiteral("brintle start: ") + phase.toUtf8() + ' ' + QByteArray::number(ms) + '\n';
}

void StartPhases::reach(const QString &phase)
{
    Phases &p = phases();
    if (!p.enabled || p.reached.contains(phase))
        return;
    p.reached.insert(phase);
    double elapsed = -1;
    if (p.launched)
        elapsed = secondsOf(CLOCK_REALTIME) - *p.launched;
    else if (p.startedUp)
        elapsed = secondsOf(CLOCK_BOOTTIME) - *p.startedUp;
    // Also -1 when the clock reads earlier than the zero point. Fractions are cut: 1.2345 s gives
    // 1234.
    const QByteArray text = line(phase, elapsed < 0 ? -1 : qint64(elapsed * 1000.0));
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace brintle
