#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace brintle {

// Logs a failure that escaped a task nobody waits for, as "unhandled <label>: <text>", with
// secrets and addresses removed, to the console and to the breadcrumbs.
void logUnhandled(const QString &label, const std::exception_ptr &failure);

namespace detail {
template<typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logUnhandled(label, std::current_exception());
    }
}
} // namespace detail

// Starts a task that nobody waits for. It runs to its end on its own; a failure that escapes
// it is logged instead of being lost.
template<typename T>
void detach(QCoro::Task<T> task, const QString &label)
{
    // The returned task may go at once: a started QCoro task runs to its end without its owner.
    (void)detail::runDetached(std::move(task), label);
}

} // namespace brintle
