#pragma once

// Waiting for what a test needs instead of sleeping: a loaded machine draws, focuses and
// answers late, and a failure should say what was there instead.

#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <string>

namespace brintle::test {

namespace detail {

inline std::string seenText(const QString &seen)
{
    return seen.toStdString();
}

inline std::string seenText(const std::string &seen)
{
    return seen;
}

template<typename T>
    requires std::integral<T> || std::floating_point<T>
std::string seenText(T seen)
{
    return std::to_string(seen);
}

} // namespace detail

// Holds once `holds` is true, processing events meanwhile; after `limit` it fails with what
// `seen` reports at that moment. Use as ASSERT_TRUE(eventually(...)) << "what was awaited".
template<std::invocable Holds, std::invocable Seen>
::testing::AssertionResult eventually(Holds &&holds, Seen &&seen, std::chrono::milliseconds limit)
{
    if (QTest::qWaitFor([&] { return static_cast<bool>(holds()); }, static_cast<int>(limit.count())))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not so after " << limit.count()
                                         << " ms; seen: " << detail::seenText(seen()) << ". ";
}

} // namespace brintle::test
