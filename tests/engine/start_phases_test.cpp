/*
 * Checks the text handling behind start-up timing: a launch time taken from a setting, start ticks
 * taken from a process status line, and the text that reports a phase. Two tables pair each input
 * with its expected value, where nullopt means the input must be refused.
 */
#include "engine/start_phases.h"

#include <gtest/gtest.h>

#include <optional>

using namespace brintle;

TEST(StartPhasesTest, OnlyAClockReadingSince1970IsTakenAsTheLaunchTime)
{
    const struct {
        const char *setting;
        std::optional<double> launched;
    } cases[] = {
        {"1765990000.123456", 1765990000.123456},
        {" 1765990000.5\n", 1765990000.5},
        {"1765990000", 1765990000.0},
        {"1", std::nullopt}, // just "on": the kernel's record of the start is used
        {"yes", std::nullopt},
        {"", std::nullopt},
        {"-1765990000", std::nullopt},
        {"1765990000,5", std::nullopt}, // a decimal comma of another locale
    };
    // Doubles are compared exactly, so a fraction must parse to the same value as the literal
    // beside it.
    for (const auto &c : cases)
        EXPECT_EQ(StartPhases::launchedAt(c.setting), c.launched) << '"' << c.setting << '"';
}

TEST(StartPhasesTest, StartTimeIsReadAfterTheCommandNameWhateverItHolds)
{
    // The ticks are the 20th word after the name's closing parenthesis, which has to be the last
    // one in the line: counting from the first `)` of `(a) b (c))` would give 3 instead of 4242.
    const struct {
        const char *line;
        std::optional<qint64> ticks;
    } cases[] = {
        {"11433 (cat) R 11431 11431 11603 0 -1 4194304 101 0 0 0 0 0 0 0 20 0 1 0 2997377 3133440 384 "
         "18446744073709551615 94032153321472\n",
         2997377},
        // A program may name itself with spaces and parentheses.
        {"77 (a) b (c)) S 1 77 77 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 3 0 4242 1 1\n", 4242},
        {"77 (brintle) S 1 77 77 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 3 0\n", std::nullopt}, // cut short
        {"77 brintle S 1 77 77 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 3 0 4242 1 1\n", std::nullopt},
        {"77 (brintle) S 1 77 77 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 3 0 x 1 1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartPhases::startTicks(c.line), c.ticks) << c.line;
}

TEST(StartPhasesTest, LineNamesThePhaseAndItsMilliseconds)
{
    // The newline is part of the result, and -1 is printed like any other number.
    EXPECT_EQ(StartPhases::line(QStringLiteral("app library loaded"), 231), "brintle start: app library loaded 231\n");
    EXPECT_EQ(StartPhases::line(QStringLiteral("first frame"), -1), "brintle start: first frame -1\n");
}
