#pragma once

#include "services/diagnostics/crash_report.h"

#include <QString>

#include <optional>

namespace brintle {

// Playback breadcrumbs kept on disk, so that a run that ends inside a playback can be
// reported at the next start. Process-wide; every write reaches the disk before the call
// returns. Callers redact addresses and credentials before they pass a text in.
class CrashGuard
{
public:
    // Log lines stop once this many characters were written since the last begin; steps go on.
    static constexpr qsizetype kLogCap = 49152;

    // Runs initIn on the application data folder; without one the breadcrumbs stay off.
    static void init();
    // Takes over a breadcrumb file left in the folder by the previous run and starts afresh.
    static void initIn(const QString &folder);

    static void begin(const QString &text);
    static void mark(const QString &text);
    static void log(const QString &text);
    // A clean end of one playback: its breadcrumbs become the last-playback log.
    static void end();
    // The running (or last badly ended) playback's breadcrumbs, else the last-playback log.
    [[nodiscard]] static QString lastLog();

    // The report made from the previous run's leftover file; read once by the shell.
    [[nodiscard]] static const std::optional<CrashReport> &pending();
    static void clearPending();

    [[nodiscard]] static QString sessionFileName();
    [[nodiscard]] static QString lastLogFileName();
};

} // namespace brintle
