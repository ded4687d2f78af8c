#pragma once

// What a call or a task failed with, for tests that check failures by their message.

#include "support/await_task.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <concepts>
#include <exception>
#include <string>
#include <utility>

namespace brintle::test {

// The message `call` threw as an `Error`, or "" when it returned. Other exceptions pass.
template<typename Error = std::exception, std::invocable Call>
std::string failureOf(Call &&call)
{
    try {
        (void)std::forward<Call>(call)();
    } catch (const Error &error) {
        return error.what();
    }
    return {};
}

// The message the task failed with, or "" when it finished. A task still running after
// `limit` fails with a message that says so.
template<typename T>
std::string failureOf(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return failureOf([&] { awaitTask(std::move(task), limit); });
}

} // namespace brintle::test
