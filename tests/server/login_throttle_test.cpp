// Failed sign-ins per e-mail in a sliding window, alone and through the server with a clock
// the test moves.
#include "server/sync_server_harness.h"

#include "login_throttle.h"

#include <gtest/gtest.h>

using brintle::syncserver::LoginThrottle;
using brintle::syncserver::ThrottleRules;
using brintle::test::InProcessSyncServer;
using brintle::test::Reply;
using brintle::test::SyncClient;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    [[nodiscard]] brintle::syncserver::Clock function()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(LoginThrottleTest, TenFailuresInTheWindowBlockUntilTheOldestLeavesIt)
{
    FakeClock clock;
    LoginThrottle throttle({}, clock.function());
    // Failures a minute apart: 0, 1, … 9 minutes.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(throttle.waitFor("me@example.org"), 0s) << i;
        throttle.failed("me@example.org");
        clock.now += 1min;
    }
    // At 10 minutes the first failure leaves the window at 15.
    EXPECT_EQ(throttle.waitFor("me@example.org"), 5min);
    EXPECT_EQ(throttle.waitFor("you@example.org"), 0s) << "per e-mail";
    clock.now += 5min - 1s;
    EXPECT_EQ(throttle.waitFor("me@example.org"), 1s);
    clock.now += 1s;
    EXPECT_EQ(throttle.waitFor("me@example.org"), 0s);
    // One more failure fills the window again, until the second oldest leaves it.
    throttle.failed("me@example.org");
    EXPECT_EQ(throttle.waitFor("me@example.org"), 1min);

    // A success forgets the failures.
    throttle.succeeded("me@example.org");
    EXPECT_EQ(throttle.waitFor("me@example.org"), 0s);
}

TEST(LoginThrottleTest, ForgetsTheIdlestEmailWhenTrackingTooMany)
{
    FakeClock clock;
    LoginThrottle throttle(ThrottleRules{.failures = 2, .window = 15min, .tracked = 3}, clock.function());
    for (const char *email : {"a", "b", "c"}) {
        throttle.failed(email);
        throttle.failed(email);
        clock.now += 1s;
    }
    throttle.failed("d");
    EXPECT_EQ(throttle.waitFor("a"), 0s) << "the idlest was forgotten";
    EXPECT_GT(throttle.waitFor("b"), 0s);
    EXPECT_GT(throttle.waitFor("c"), 0s);
    // Entries whose failures all left the window go first: "d" keeps its count.
    clock.now += 15min;
    throttle.failed("d");
    throttle.failed("e");
    throttle.failed("d");
    EXPECT_GT(throttle.waitFor("d"), 0s);
}

TEST(LoginThrottleTest, TheServerAnswers429AfterTenWrongPasswords)
{
    FakeClock clock;
    brintle::syncserver::ServerOptions options;
    options.registration = brintle::syncserver::Registration::open;
    options.clock = clock.function();
    InProcessSyncServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string token = client.registerAccount("me@example.org", "the password");
    ASSERT_FALSE(token.empty());

    for (int i = 0; i < 10; ++i) {
        const Reply wrong =
            client.post("/api/login", {{"email", "Me@Example.org"}, {"password", "guess " + std::to_string(i)}});
        ASSERT_EQ(wrong.status, 401) << i;
        clock.now += 10s;
    }
    // The 11th attempt is refused before the password is checked, even the right one.
    Reply blocked = client.post("/api/login", {{"email", "me@example.org"}, {"password", "the password"}});
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.error(), "Too many wrong passwords for this account. Try again in 14 minutes.");
    EXPECT_EQ(blocked.headers.find("Retry-After")->second, "800");
    // Account calls that check the password are held back as well; tokens go on working.
    blocked = client.del("/api/account", {{"password", "the password"}}, token);
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(client.get("/api/data", token).status, 200);
    EXPECT_FALSE(client.registerAccount("you@example.org", "your password").empty());
    EXPECT_FALSE(client.login("you@example.org", "your password").empty()) << "other e-mails are not held back";

    clock.now += 800s - 1s;
    EXPECT_EQ(client.post("/api/login", {{"email", "me@example.org"}, {"password", "the password"}}).status, 429);
    clock.now += 1s;
    EXPECT_FALSE(client.login("me@example.org", "the password").empty());
}

TEST(LoginThrottleTest, WrongPasswordsOnAccountCallsCount)
{
    FakeClock clock;
    brintle::syncserver::ServerOptions options;
    options.clock = clock.function();
    InProcessSyncServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string token = client.registerAccount("me@example.org", "the password");
    ASSERT_FALSE(token.empty());

    // Someone holding a stolen token cannot guess the password without limit either.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(client.del("/api/account", {{"password", "guess"}}, token).status, 403);
        ASSERT_EQ(client.post("/api/password", {{"old", "guess"}, {"new", "new password"}}, token).status, 403);
    }
    EXPECT_EQ(client.post("/api/password", {{"old", "the password"}, {"new", "new password"}}, token).status, 429);
    EXPECT_EQ(client.post("/api/login", {{"email", "me@example.org"}, {"password", "the password"}}).status, 429);
}
