// Stream probes against the test provider on 127.0.0.1: the problem of each kind of answer, the
// headers a probe sends, and how many probes run at once.
#include "services/playback/stream_check.h"

#include "services/net/net_config.h"
#include "support/await_task.h"
#include "support/socket_server.h"
#include "support/test_provider.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <numeric>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;

namespace {

MediaItemPtr streamAt(std::optional<QString> url, std::optional<HeaderList> headers = std::nullopt)
{
    static int last = 0;
    return makeItem(
        {.id = QString::number(++last), .name = QStringLiteral("Channel"), .url = std::move(url), .hdr = headers});
}

struct Reported {
    std::map<QString, std::optional<QString>> problems; // by item key
    std::vector<int> counts;
};

class StreamCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_provider.started()); }

    QString url(const QString &path) const { return m_provider.baseUrl() + path; }
    testprovider::ProviderServer &server() { return m_provider.server(); }
    void fault(const std::string &route, std::string_view kind)
    {
        ASSERT_TRUE(test::setFault(server(), route, kind)) << route << "=" << kind;
    }
    [[nodiscard]] int checkRequests()
    {
        int count = 0;
        for (const auto &request : server().requests())
            count += request.route == "check" ? 1 : 0;
        return count;
    }
    [[nodiscard]] bool waitInFlight(int count)
    {
        return QTest::qWaitFor([&] { return server().inFlight("check").now == count; }, 20000);
    }

    static StreamCheckResult recorder(Reported &into)
    {
        return [&into](const MediaItemPtr &item, const std::optional<QString> &problem, int finished) {
            EXPECT_FALSE(into.problems.contains(item->key())) << "reported twice";
            into.problems[item->key()] = problem;
            into.counts.push_back(finished);
        };
    }

    static testprovider::ServerOptions fewItems()
    {
        testprovider::ServerOptions options;
        options.catalog = {4, 1, 1, 1};
        return options;
    }

    test::InProcessProvider m_provider{fewItems()};
};

TEST_F(StreamCheckTest, EachKindOfAnswerGetsItsProblem)
{
    ASSERT_TRUE(server().hasMedia());
    NetConfig::setUserAgent(QStringLiteral("BrintleCheck/1"));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/live/1.ts").arg(test::unusedPort());
    struct Case {
        const char *label;
        std::optional<QString> url;
        std::optional<QString> problem;
        std::optional<HeaderList> headers = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"200 with media bytes", url(QStringLiteral("/check/stream")), std::nullopt},
        {"206 with media bytes", url(QStringLiteral("/media/clip.ts")), std::nullopt},
        {"404", url(QStringLiteral("/check/status/404")), QStringLiteral("HTTP 404")},
        {"500", url(QStringLiteral("/check/status/500")), QStringLiteral("HTTP 500")},
        {"429: busy but there", url(QStringLiteral("/check/status/429")), std::nullopt},
        {"a web page", url(QStringLiteral("/check/html")), QStringLiteral("not a stream")},
        {"a doctype after blanks without a page type", url(QStringLiteral("/check/doctype")),
         QStringLiteral("not a stream")},
        {"an empty body", url(QStringLiteral("/check/empty")), QStringLiteral("no data")},
        {"no answer", url(QStringLiteral("/check/stall")), QStringLiteral("timed out")},
        {"a refused port", refused, QStringLiteral("unreachable")},
        {"a redirect to a file", url(QStringLiteral("/check/redirect?to=file:///etc/passwd")),
         QStringLiteral("unreachable")},
        {"the item's own range", url(QStringLiteral("/media/clip.ts?own=range")), std::nullopt,
         HeaderList{{QStringLiteral("Range"), QStringLiteral("bytes=4-9")}}},
        {"a local file naming a host", QStringLiteral("file://localhost/x"), QStringLiteral("bad address")},
        {"rtmp, which the player refuses", QStringLiteral("rtmp://127.0.0.1/x"), QStringLiteral("bad address")},
        {"rtp, played but never asked over HTTP", QStringLiteral("rtp://127.0.0.1:5004"), std::nullopt},
        {"udp", QStringLiteral("udp://239.0.0.1:1234"), std::nullopt},
        {"a path without scheme or host", QStringLiteral("/live/u/p/1.ts"), QStringLiteral("bad address")},
        {"no address", std::nullopt, std::nullopt},
    };
    MediaList items;
    for (const Case &c : cases)
        items.push_back(streamAt(c.url, c.headers));

    Reported reported;
    StreamCheckOptions options;
    options.probeLimit = 2s;
    awaitTask(checkStreams(items, [] { return false; }, recorder(reported), 6, options), 60s);
    NetConfig::setUserAgent({});

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        ASSERT_TRUE(reported.problems.contains(items[i]->key()));
        EXPECT_EQ(reported.problems[items[i]->key()], cases[i].problem);
    }
    std::vector<int> expectedCounts(cases.size());
    std::iota(expectedCounts.begin(), expectedCounts.end(), 1);
    EXPECT_EQ(reported.counts, expectedCounts);

    // Only the web addresses reach the server, each once, with the probe's headers.
    const auto requests = server().requests();
    EXPECT_EQ(requests.size(), 11U);
    for (const auto &request : requests) {
        SCOPED_TRACE(request.path + "?" + request.query);
        EXPECT_EQ(request.header("User-Agent"), "BrintleCheck/1");
        EXPECT_EQ(request.header("Range"), request.query == "own=range" ? "bytes=4-9" : "bytes=0-2047");
    }
}

TEST_F(StreamCheckTest, WorkersAreBetweenOneAnd32AndProbeEveryItemOnce)
{
    struct Case {
        const char *label;
        int workers;
        int items;
        int atOnce;
    };
    const Case cases[] = {
        {"none asked", 0, 3, 1},
        {"fewer than asked", -2, 2, 1},
        {"more workers than items", 5, 3, 3},
        {"more than the most", 100, 40, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server().clearRequests();
        server().resetInFlight();
        fault("check", "hold");
        MediaList items;
        for (int i = 0; i < c.items; ++i)
            items.push_back(streamAt(url(QStringLiteral("/check/status/200"))));
        Reported reported;
        auto running = checkStreams(items, [] { return false; }, recorder(reported), c.workers);
        ASSERT_TRUE(waitInFlight(c.atOnce));
        fault("check", "none");
        awaitTask(std::move(running), 60s);
        EXPECT_EQ(server().inFlight("check").peak, c.atOnce);
        EXPECT_EQ(reported.problems.size(), static_cast<std::size_t>(c.items));
        for (const auto &[key, problem] : reported.problems)
            EXPECT_EQ(problem, std::nullopt) << key.toStdString();
        std::vector<int> expectedCounts(static_cast<std::size_t>(c.items));
        std::iota(expectedCounts.begin(), expectedCounts.end(), 1);
        EXPECT_EQ(reported.counts, expectedCounts);
        EXPECT_EQ(checkRequests(), c.items);
    }
}

TEST_F(StreamCheckTest, AStopDropsTheProbesInFlightAndStartsNoOther)
{
    fault("check", "hold");
    MediaList items;
    for (int i = 0; i < 6; ++i)
        items.push_back(streamAt(url(QStringLiteral("/check/status/404"))));
    bool stop = false;
    Reported reported;
    auto running = checkStreams(items, [&stop] { return stop; }, recorder(reported), 2);
    ASSERT_TRUE(waitInFlight(2));
    stop = true;
    fault("check", "none");
    awaitTask(std::move(running), 30s);
    EXPECT_TRUE(reported.problems.empty());
    EXPECT_EQ(checkRequests(), 2);
}

TEST_F(StreamCheckTest, CancellingEndsTheProbesWithoutWaitingForTheServer)
{
    fault("check", "hold");
    bool stop = false;
    Reported reported;
    StreamCheckOptions options;
    options.probeLimit = 60s;
    auto running = checkStreams(
        {streamAt(url(QStringLiteral("/check/status/200"))), streamAt(url(QStringLiteral("/check/status/200")))},
        [&stop] { return stop; }, recorder(reported), 2, options);
    ASSERT_TRUE(waitInFlight(2));
    stop = true;
    options.cancel.cancel();
    // The server still holds both answers.
    awaitTask(std::move(running), 10s);
    EXPECT_TRUE(reported.problems.empty());
    fault("check", "none");
}

} // namespace
