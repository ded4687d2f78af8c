// The test-provider program as tests run it: a separate process started per fixture.
#include "support/program_run.h"
#include "support/raw_connection.h"
#include "support/test_provider.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>

#include <ctime>

#include <gtest/gtest.h>

using brintle::test::ProgramRun;
using brintle::test::RawConnection;
using brintle::test::runProgram;
using brintle::test::TestProviderProcess;

namespace {

// Starts the real program with chosen sizes and reads its address and account through the helper.
// The 40 given for --live must come back as the length of the channel list, which shows that the
// arguments reach the catalog.
TEST(TestProviderProgram, AnnouncesItsAddressServesAndStopsOnSigterm)
{
    TestProviderProcess provider({"--live", "40", "--movies", "30", "--series", "5", "--seed", "3"});
    ASSERT_TRUE(provider.start()) << provider.error().toStdString();
    EXPECT_GT(provider.port(), 0);
    EXPECT_EQ(provider.user(), "demo");
    EXPECT_EQ(provider.pass(), "demo-pass");

    httplib::Client client(provider.baseUrl().toStdString());
    auto res = client.Get("/player_api.php?username=demo&password=demo-pass&action=get_live_streams");
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body).size(), 40U);

    // The timer runs around stop() alone, so start-up and the request do not count towards the
    // five seconds.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(provider.stop(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
}

// The fault from the command line has to be active for the very first request. After that, faults
// are changed while the program runs.
TEST(TestProviderProgram, FaultsAndRequestLogAreReachedOverHttp)
{
    TestProviderProcess provider(
        {"--live", "10", "--movies", "10", "--series", "2", "--fault", "get_live_streams=500"});
    ASSERT_TRUE(provider.start()) << provider.error().toStdString();
    httplib::Client client(provider.baseUrl().toStdString());
    const std::string streams = "/player_api.php?username=demo&password=demo-pass&action=get_live_streams";
    auto res = client.Get(streams);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);

    // Setting "none" lifts the fault for this route. The two calls after it must be refused, one
    // for its route and one for its kind.
    EXPECT_TRUE(provider.setFault("get_live_streams", "none"));
    EXPECT_FALSE(provider.setFault("nowhere", "500"));
    EXPECT_FALSE(provider.setFault("get_vod_streams", "teapot"));
    EXPECT_TRUE(provider.setFault("*", "404"));
    res = client.Get("/media/clip.mp4");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // This lifts the 404 on "*", which would otherwise hit the next request too, since that switch
    // covers every route.
    provider.clearFaults();
    res = client.Get(streams, httplib::Headers{{"X-Trace", "one"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    // The log over HTTP holds the provider's own routes only, in order, with their headers.
    const auto log = provider.requests();
    // The three are the 500, the 404 for the clip and the final 200. The fault changes between
    // them leave no entries.
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log[0].status, 500);
    EXPECT_EQ(log[0].route, "get_live_streams");
    EXPECT_EQ(log[1].path, "/media/clip.mp4");
    EXPECT_EQ(log[2].status, 200);
    EXPECT_EQ(log[2].header("X-Trace"), "one");
    EXPECT_LT(log[0].id, log[1].id);
    provider.clearRequests();
    EXPECT_TRUE(provider.requests().empty());
}

// The head is read before stopping, which proves that an answer is in progress at that moment.
// Stopping right after connecting might come before the server had begun to answer.
TEST(TestProviderProgram, StopsPromptlyWhileAnAnswerIsStalled)
{
    TestProviderProcess provider({"--live", "5", "--movies", "5", "--series", "1", "--fault", "*=head-stall"});
    ASSERT_TRUE(provider.start()) << provider.error().toStdString();
    RawConnection conn(provider.port());
    ASSERT_TRUE(conn.get("/media/clip.ts"));
    // The head goes out before the answer stalls.
    ASSERT_TRUE(conn.readUntil("\r\n\r\n", std::chrono::seconds(30))) << conn.received();
    ASSERT_EQ(conn.received().rfind("HTTP/1.1 200 OK", 0), 0U);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(provider.stop(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
    conn.readFor(std::chrono::seconds(2));
    // An orderly close and a socket error both count, as either one shows that the connection did
    // not outlive the program.
    EXPECT_TRUE(conn.peerClosed() || conn.error() != 0);
}

TEST(TestProviderProgram, TheAccountEndsAfterTheDaysLeftGiven)
{
    // One account that is still running and one that has already ended, so negative values must be
    // accepted too.
    for (const int days : {5, -3}) {
        TestProviderProcess provider({"--days-left", QString::number(days)});
        ASSERT_TRUE(provider.start()) << provider.error().toStdString();
        httplib::Client client(provider.baseUrl().toStdString());
        auto res = client.Get("/player_api.php?username=demo&password=demo-pass");
        ASSERT_TRUE(res) << days;
        const std::int64_t now = std::time(nullptr);
        const auto user = nlohmann::json::parse(res->body).at("user_info");
        // The expiry arrives as text, not as a JSON number, and has to be converted.
        const std::int64_t expiry = std::stoll(user.at("exp_date").get<std::string>());
        // Five days are 432000 seconds and minus three are -259200. The 60 seconds of tolerance
        // cover the time between the program's own calculation and this one.
        EXPECT_NEAR(double(expiry - now), double(days) * 86400, 60) << days << " days";
        EXPECT_EQ(provider.stop(), 0);
    }
}

TEST(TestProviderProgram, RefusesBadArguments)
{
    for (const QStringList &args : {QStringList{"--live", "many"}, QStringList{"--fault", "get_live_streams=teapot"},
                                    QStringList{"--fault", "nowhere=500"}, QStringList{"--port"},
                                    QStringList{"--colour", "red"}, QStringList{"--days-left", "soon"}}) {
        const ProgramRun run = runProgram(TestProviderProcess::programPath(), args, std::chrono::seconds(10));
        // A program that accepted the arguments would go on serving, so running into the time
        // limit already counts as a failure.
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        // Errors must not appear on standard output, so a refused start leaves it empty.
        EXPECT_TRUE(run.out.empty());
    }
}

} // namespace
