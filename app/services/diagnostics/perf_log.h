#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace brintle {

// Start-up and library loading times for the diagnostics text: named moments after the
// start, and named facts. Process-wide; used from the UI thread.
class PerfLog
{
public:
    // Milliseconds of a steady clock; tests put in their own.
    using Clock = std::function<qint64()>;

    // Clears marks and facts and restarts the stopwatch.
    static void start();
    // The milliseconds since start under the label; only the first mark of a label counts.
    static qint64 mark(const QString &label);
    // Stores the value under the label, replacing an earlier one in its place.
    static QString fact(const QString &label, const QString &value);
    static QString fact(const QString &label, qint64 value) { return fact(label, QString::number(value)); }

    // Runs the work and records how long it took as the fact "<ms> ms", also when it fails;
    // the result and the failure pass through unchanged.
    template<typename Work>
    static auto time(QString label, Work work) -> std::invoke_result_t<Work &>
    {
        using Result = typename TaskValue<std::invoke_result_t<Work &>>::type;
        const qint64 started = now();
        try {
            if constexpr (std::is_void_v<Result>) {
                co_await work();
                recordDuration(label, started);
            } else {
                Result result = co_await work();
                recordDuration(label, started);
                co_return result;
            }
        } catch (...) {
            recordDuration(label, started);
            throw;
        }
    }

    // Marks sorted by time, then facts in the order they were first given.
    [[nodiscard]] static QStringList report();

    static void setClock(Clock clock);
    [[nodiscard]] static qint64 now();

private:
    template<typename T>
    struct TaskValue;
    template<typename T>
    struct TaskValue<QCoro::Task<T>> {
        using type = T;
    };

    static void recordDuration(const QString &label, qint64 started);
};

} // namespace brintle
