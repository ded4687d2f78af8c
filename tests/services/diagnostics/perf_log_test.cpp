/*
 * Runs the performance log on a fake clock and compares its report line by line. A start sets time
 * zero, marks record the time since then, facts hold texts, and a timed coroutine leaves its
 * duration. The log is process-wide, so every test begins with a new start and the fixture takes
 * its clock out again.
 */
#include "services/diagnostics/perf_log.h"
#include "support/await_task.h"
#include "support/failure_of.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brintle;

namespace {

class PerfLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes in before start(), which takes its zero time from it; the other way
        // round, marks would mix real and fake time.
        PerfLog::setClock([this] { return m_now; });
        PerfLog::start();
    }
    void TearDown() override { PerfLog::setClock({}); }

    // Work that advances the fake clock by `ms` across a real suspension, then answers or fails.
    QCoro::Task<int> work(qint64 ms, bool fail)
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        // The clock moves only after this suspension, so a measurement that stopped when the
        // coroutine first gave up control would record 0 ms.
        co_await timer;
        m_now += ms;
        if (fail)
            throw std::runtime_error("sign in failed");
        co_return 42;
    }

    qint64 m_now = 5000;
};

} // namespace

TEST_F(PerfLogTest, MarksKeepTheirFirstTimeAndFactsTheirLastValue)
{
    m_now += 120;
    EXPECT_EQ(PerfLog::mark(QStringLiteral("state ready")), 120);
    m_now += 30;
    EXPECT_EQ(PerfLog::mark(QStringLiteral("state ready")), 120) << "second mark of the same label";
    EXPECT_EQ(PerfLog::fact(QStringLiteral("library from"), QStringLiteral("provider")), QStringLiteral("provider"));
    EXPECT_EQ(PerfLog::fact(QStringLiteral("library download"), QStringLiteral("3.2 MB")), QStringLiteral("3.2 MB"));
    PerfLog::fact(QStringLiteral("library from"), QStringLiteral("saved copy (4 min old)"));
    m_now -= 100;
    // The clock stands at 5050 and the start was at 5000, so this later mark gets the earlier time
    // and must come first in the report. Facts follow the marks in the order they were first
    // given, even when a value changes later.
    EXPECT_EQ(PerfLog::mark(QStringLiteral("settings ready")), 50);

    EXPECT_EQ(PerfLog::report(),
              QStringList({
                  QStringLiteral("settings ready: 50 ms after start"),
                  QStringLiteral("state ready: 120 ms after start"),
                  QStringLiteral("library from: saved copy (4 min old)"),
                  QStringLiteral("library download: 3.2 MB"),
              }));

    PerfLog::start();
    EXPECT_TRUE(PerfLog::report().isEmpty()) << "start clears marks and facts";
    EXPECT_EQ(PerfLog::mark(QStringLiteral("state ready")), 0);
}

TEST_F(PerfLogTest, TimeRecordsTheDurationOfWorkThatSucceedsOrFails)
{
    const int result =
        test::awaitTask(PerfLog::time(QStringLiteral("fetch library"), [this] { return work(250, false); }));
    EXPECT_EQ(result, 42);

    EXPECT_EQ(test::failureOf<std::runtime_error>([this] {
                  test::awaitTask(PerfLog::time(QStringLiteral("sign in"), [this] { return work(70, true); }));
              }),
              "sign in failed")
        << "the work's failure passes through unchanged";

    EXPECT_EQ(PerfLog::report(),
              QStringList({QStringLiteral("fetch library: 250 ms"), QStringLiteral("sign in: 70 ms")}));
}

TEST_F(PerfLogTest, TimeOfWorkWithoutResult)
{
    // Kept in a variable because a coroutine lambda uses its captures through the closure, which
    // must live until the task is done.
    auto timed = [this]() -> QCoro::Task<int> {
        co_await PerfLog::time(QStringLiteral("parse library"), [this]() -> QCoro::Task<> { co_await work(9, false); });
        co_return 0;
    };
    test::awaitTask(timed());
    EXPECT_EQ(PerfLog::report(), QStringList({QStringLiteral("parse library: 9 ms")}));
}

TEST(PerfLogRealClockTest, MarksCountFromStart)
{
    PerfLog::start();
    const qint64 ms = PerfLog::mark(QStringLiteral("first frame"));
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 5000);
}
