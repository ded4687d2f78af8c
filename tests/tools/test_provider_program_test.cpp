// The test-provider program as tests run it: a separate process started per fixture.
#include "support/test_provider.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using brintle::testing::TestProviderProcess;

namespace {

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

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(provider.stop(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(TestProviderProgram, RefusesBadArguments)
{
    for (const QStringList &args : {QStringList{"--live", "many"}, QStringList{"--fault", "get_live_streams=teapot"},
                                    QStringList{"--fault", "nowhere=500"}, QStringList{"--port"},
                                    QStringList{"--colour", "red"}}) {
        QProcess process;
        process.start(TestProviderProcess::programPath(), args);
        ASSERT_TRUE(process.waitForFinished(10000)) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

} // namespace
