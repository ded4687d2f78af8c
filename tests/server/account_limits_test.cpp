// What one account may keep: 20,000 keys and 16 MiB, filled through the store so the test
// does not make thousands of requests, then reached over HTTP.
#include "server/sync_server_harness.h"

#include <gtest/gtest.h>

using brintle::syncserver::PutOutcome;
using brintle::test::InProcessSyncServer;
using brintle::test::Reply;
using brintle::test::SyncClient;

namespace {

std::int64_t accountId(brintle::syncserver::SyncStore &store, const std::string &email)
{
    const auto account = store.accountByEmail(email);
    return account ? account->id : 0;
}

} // namespace

TEST(AccountLimitsTest, The20001stKeyIsRefused)
{
    brintle::syncserver::ServerOptions options;
    options.registration = brintle::syncserver::Registration::open;
    InProcessSyncServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string token = client.registerAccount("me@example.org", "my password");
    ASSERT_FALSE(token.empty());
    const auto id = accountId(server.store(), "me@example.org");
    const brintle::syncserver::Limits limits;
    ASSERT_EQ(limits.keysPerAccount, 20000u);

    for (std::size_t i = 0; i + 1 < limits.keysPerAccount; ++i)
        ASSERT_EQ(server.store().put(id, "positions:" + std::to_string(i), "1", 0, limits).outcome, PutOutcome::stored);
    // A deleted key still counts: other devices learn of the deletion from it.
    EXPECT_EQ(client.putValue("last", nullptr, 0, token).status, 200);

    const Reply over = client.putValue("one%20more", "x", 0, token);
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.error(), "The account holds as many keys as the server allows (20000).");
    EXPECT_EQ(client.putValue("positions%3A7", "2", 1, token).status, 200) << "existing keys still change";
    EXPECT_EQ(client.putValue("last", "back", 1, token).status, 200);

    const Reply all = client.get("/api/data", token);
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.body["items"].size(), limits.keysPerAccount);
    EXPECT_FALSE(all.body["items"].contains("one more"));

    // Another account has its own count.
    const std::string other = client.registerAccount("you@example.org", "your password");
    EXPECT_EQ(client.putValue("one%20more", "x", 0, other).status, 200);
}

TEST(AccountLimitsTest, AnAccountKeepsAtMost16MiB)
{
    brintle::syncserver::ServerOptions options;
    options.registration = brintle::syncserver::Registration::open;
    InProcessSyncServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string token = client.registerAccount("me@example.org", "my password");
    const std::string other = client.registerAccount("you@example.org", "your password");
    ASSERT_FALSE(token.empty() || other.empty());
    const auto id = accountId(server.store(), "me@example.org");
    const brintle::syncserver::Limits limits;
    const std::size_t value = limits.valueBytes;

    // Three full values with one-byte keys: 12 MiB and 3 bytes.
    for (const char *key : {"a", "b", "c"})
        ASSERT_EQ(server.store().put(id, key, std::string(value, 'v'), 0, limits).outcome, PutOutcome::stored);
    const std::size_t room = limits.bytesPerAccount - 3 * (value + 1) - 1; // what a fourth one-byte key may hold

    Reply reply = client.putValue("d", std::string(room + 1, 'v'), 0, token);
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.error(), "The account holds as much data as the server allows (16 MiB).");
    EXPECT_EQ(client.putValue("d", std::string(room, 'v'), 0, token).status, 200) << "exactly full";
    EXPECT_EQ(client.putValue("e", "", 0, token).status, 413) << "even a key takes room";

    // Shrinking always goes through and makes room.
    EXPECT_EQ(client.putValue("a", nullptr, 1, token).status, 200);
    EXPECT_EQ(client.putValue("e", std::string(value - 1, 'v'), 0, token).status, 200);
    EXPECT_EQ(client.putValue("b", std::string(value + 0, 'w'), 1, token).status, 200) << "same size";

    // The other account is not affected by this one's use.
    EXPECT_EQ(client.putValue("a", std::string(value, 'v'), 0, other).status, 200);
}
