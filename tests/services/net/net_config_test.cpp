/*
 * Checks that the user agent set in NetConfig alone decides whether its headers hold a User-Agent
 * entry.
 */
#include "services/net/net_config.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

class NetConfigTest : public ::testing::Test
{
protected:
    // The setting is static and outlives a test, so it is emptied here even when a test stops
    // early at an ASSERT.
    void TearDown() override { NetConfig::setUserAgent({}); }
};

TEST_F(NetConfigTest, HeadersFollowTheUserAgent)
{
    EXPECT_TRUE(NetConfig::userAgent().isEmpty());
    EXPECT_TRUE(NetConfig::headers().isEmpty()) << "no header of our own while the setting is empty";

    NetConfig::setUserAgent(QStringLiteral("VLC/3.0.20 LibVLC/3.0.20"));
    const HttpHeaders withAgent = NetConfig::headers();
    ASSERT_EQ(withAgent.size(), 1);
    EXPECT_EQ(withAgent.value(QStringLiteral("User-Agent")), QStringLiteral("VLC/3.0.20 LibVLC/3.0.20"));

    NetConfig::setUserAgent({});
    EXPECT_TRUE(NetConfig::headers().isEmpty()) << "clearing the setting drops the header again";
}

} // namespace
