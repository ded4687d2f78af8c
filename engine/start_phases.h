#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brintle {

// The phases of one start of the program, for measuring it: with BRINTLE_START_PHASES set, each
// phase reached for the first time is written to the error output as
// "brintle start: <phase> <ms>", in whole milliseconds since the process began. The value "1"
// counts from the kernel's record of the process start (10 ms steps); a launcher that wants the
// exact time puts its clock reading taken just before starting the program, in seconds since
// 1970 with a fraction (bash's $EPOCHREALTIME). Without the setting nothing is written or kept.
// Shared by the host and App; used from the UI thread.
class StartPhases final
{
public:
    StartPhases() = delete;

    static void reach(const QString &phase);

    // Parts of the above, for tests.
    [[nodiscard]] static std::optional<double> launchedAt(const QByteArray &setting);
    // The process's start in clock ticks after boot, from a /proc/<pid>/stat line.
    [[nodiscard]] static std::optional<qint64> startTicks(const QByteArray &statLine);
    [[nodiscard]] static QByteArray line(const QString &phase, qint64 ms);
};

} // namespace brintle
