#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>

namespace brintle::test {

// Runs the event loop until the task ends and hands back its result or rethrows its exception.
// QCoro 0.8's waitFor never returns when the task throws, so tests of failure paths use this.
template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<void> running = runner();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace brintle::test
