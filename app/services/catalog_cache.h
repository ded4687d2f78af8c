#pragma once

#include "services/perf_log.h"

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace brintle {

// Payloads up to this many bytes parse on the calling thread: starting a worker would cost
// more than the parse itself.
inline constexpr qint64 kParseOnCallerLimit = 204'799;

namespace detail {

template<typename Job>
QCoro::Task<std::invoke_result_t<Job &>> runParseJob(qint64 bytes, Job job)
{
    using Result = std::invoke_result_t<Job &>;
    if (bytes <= kParseOnCallerLimit)
        co_return job();

    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([job = std::move(job)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(job());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace detail

// Runs a parse job, on a background worker when the payload is large, and records its
// duration in PerfLog under `label`, also when it fails. The job must hold only plain values
// (bytes, texts, numbers): it is moved to the worker and its result is handed back. A failure
// of the job is the failure of the returned task on either path.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job &>> parseAway(QString label, qint64 bytes, Job job)
{
    return PerfLog::time(std::move(label), [bytes, job = std::move(job)]() mutable {
        return detail::runParseJob(bytes, std::move(job));
    });
}

} // namespace brintle
