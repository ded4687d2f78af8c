/*
 * Keeps one process-wide set of named moments and named facts and turns it into lines of text.
 * start() empties both lists and takes a new origin, mark() stores times relative to that origin,
 * and recordDuration() turns an elapsed time into a fact. A new mark is also passed to
 * StartPhases, so its label doubles as the name of a phase reached.
 */
#include "services/diagnostics/perf_log.h"

#include "engine/start_phases.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <vector>

namespace brintle {

namespace {

// Off unless asked for: tools and tests that wait for a moment of the start read these lines.
Q_LOGGING_CATEGORY(lcPerf, "brintle.perf", QtWarningMsg)

struct PerfState {
    PerfLog::Clock clock;
    qint64 startedAt = 0;
    std::vector<std::pair<QString, qint64>> marks;
    std::vector<std::pair<QString, QString>> facts;
};

PerfState &state()
{
    static PerfState instance;
    return instance;
}

qint64 steadyMs()
{
    // The lambda runs once, on the first call, so readings count from that call and only their
    // differences carry meaning.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

void PerfLog::setClock(Clock clock)
{
    state().clock = std::move(clock);
}

qint64 PerfLog::now()
{
    const PerfState &s = state();
    return s.clock ? s.clock() : steadyMs();
}

void PerfLog::start()
{
    PerfState &s = state();
    s.marks.clear();
    s.facts.clear();
    s.startedAt = now();
}

qint64 PerfLog::mark(const QString &label)
{
    PerfState &s = state();
    const auto it = std::find_if(s.marks.begin(), s.marks.end(), [&](const auto &m) { return m.first == label; });
    // A repeated label gets its stored time back and neither logs nor reaches the phase again.
    if (it != s.marks.end())
        return it->second;
    const qint64 ms = now() - s.startedAt;
    s.marks.emplace_back(label, ms);
    qCInfo(lcPerf).noquote() << "mark:" << label << ms << "ms";
    StartPhases::reach(label);
    return ms;
}

QString PerfLog::fact(const QString &label, const QString &value)
{
    PerfState &s = state();
    const auto it = std::find_if(s.facts.begin(), s.facts.end(), [&](const auto &f) { return f.first == label; });
    if (it != s.facts.end())
        it->second = value;
    else
        s.facts.emplace_back(label, value);
    return value;
}

void PerfLog::recordDuration(const QString &label, qint64 started)
{
    // With a start of 1000 and a reading of 1250 the fact becomes "250 ms".
    fact(label, QString::number(now() - started) + QLatin1String(" ms"));
}

QStringList PerfLog::report()
{
    const PerfState &s = state();
    auto marks = s.marks;
    // Marks of the same millisecond stay in the order they were made; the stored list is left as
    // it is.
    std::stable_sort(marks.begin(), marks.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    QStringList lines;
    for (const auto &[label, ms] : marks)
        lines << label + QLatin1String(": ") + QString::number(ms) + QLatin1String(" ms after start");
    for (const auto &[label, value] : s.facts)
        lines << label + QLatin1String(": ") + value;
    return lines;
}

} // namespace brintle
