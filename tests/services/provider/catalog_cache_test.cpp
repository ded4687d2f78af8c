/*
 * Checks that parseAway runs a job on the calling thread for payloads under 204,800 bytes and on
 * another thread from that size up, with results, failures and timing coming through on both
 * paths. The byte count is an argument apart from the job, so a tiny job can be sent down either
 * path by the number alone. awaitTask drives a task to its result and failureOf to its error text.
 */
#include "services/diagnostics/perf_log.h"
#include "services/provider/catalog_cache.h"
#include "services/provider/xtream_parse.h"

#include "support/await_task.h"
#include "support/failure_of.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace brintle;
using brintle::test::awaitTask;

namespace {

// A job that notes the thread it ran on; it holds only a number, so it may run anywhere.
struct ThreadProbe {
    int value = 0;
    std::pair<QThread *, int> operator()() const { return {QThread::currentThread(), value}; }
};

} // namespace

TEST(ParseAwayTest, LargePayloadsRunOnAWorkerAndSmallOnesOnTheCaller)
{
    struct Case {
        const char *label;
        qint64 bytes;
        bool onWorker;
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"largest payload kept on the caller", 204'799, false},
        {"one byte more", 204'800, true},
        {"many megabytes", 50'000'000, true},
    };
    for (const auto &c : cases) {
        const auto [thread, value] = awaitTask(parseAway(QStringLiteral("parse library"), c.bytes, ThreadProbe{7}));
        EXPECT_EQ(value, 7) << c.label;
        EXPECT_EQ(thread != QThread::currentThread(), c.onWorker) << c.label;
    }
}

TEST(ParseAwayTest, SmallPayloadResultIsReadyAtOnce)
{
    auto task = parseAway(QStringLiteral("parse saved library"), 10, ThreadProbe{1});
    // Asked before anything awaits the task, so a true answer means the job had already run inside
    // the parseAway call.
    EXPECT_TRUE(task.isReady());
    (void)awaitTask(std::move(task));
}

TEST(ParseAwayTest, FailuresPassToTheCallerOnBothPathsAndAreTimed)
{
    for (const qint64 bytes : {qint64(100), qint64(204'800)}) {
        PerfLog::start();
        // The second body is the live channel list; an object there instead of an array is what
        // makes the job fail.
        const XtreamBodies bodies{QByteArray("[]"), QByteArray("{}"), QByteArray("[]"),
                                  QByteArray("[]"), QByteArray("[]"), QByteArray("[]")};
        auto task =
            parseAway(QStringLiteral("parse library"), bytes,
                      xtreamParseJob(QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p"), bodies));
        EXPECT_EQ(test::failureOf(std::move(task)), "The provider's live channel list is not a list.") << bytes;
        const QStringList report = PerfLog::report();
        EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("parse library"));
        })) << report.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(ParseAwayTest, WorkerParsesACatalog)
{
    QByteArray live = "[";
    // An entry takes 31 bytes plus the digits of its number, so 8000 of them with commas and
    // brackets come to 286,891 bytes, well past the boundary.
    for (int i = 0; i < 8000; ++i)
        live += (i ? "," : "") + QByteArray(R"({"stream_id":)") + QByteArray::number(i) + R"(,"name":"Channel"})";
    live += "]";
    ASSERT_GT(live.size(), 204'799);
    const XtreamBodies bodies{QByteArray("[]"), live, QByteArray("[]"), QByteArray("[]"), QByteArray("[]"),
                              QByteArray("[]")};
    auto task = parseAway(QStringLiteral("parse library"), live.size(),
                          xtreamParseJob(QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p"), bodies));
    const CatalogPtr catalog = awaitTask(std::move(task));
    ASSERT_EQ(catalog->live->size(), 8000u);
    // Stream numbers start at 0, so the last of 8000 is 7999, set behind the server, user and
    // password given to the job.
    EXPECT_EQ(catalog->live->back()->url, "http://h/live/u/p/7999.m3u8");
}
