#include "services/sync/sync_policy.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

const QString kTwoLines = QStringLiteral("http://a.example/get.php?username=u&password=\n"
                                         "http://b.example/get.php?username=u&password=");

} // namespace

TEST(SyncPolicyTest, FillsThePasswordIntoTheFirstEmptySlot)
{
    const struct {
        const char *label;
        QString address;
        QString password;
        QString expected;
    } cases[] = {
        {"empty query parameter, query-encoded", "http://p.example/get.php?username=u&password=&type=m3u", "p w&d",
         "http://p.example/get.php?username=u&password=p+w%26d&type=m3u"},
        {"parameter name in any case, at the end", "http://p.example/list?PWD=", "x", "http://p.example/list?PWD=x"},
        {"user part without password, component-encoded", "http://u@p.example/list.m3u", "p w",
         "http://u:p%20w@p.example/list.m3u"},
        {"user part with an empty password", "http://u:@p.example/list.m3u", "pw", "http://u:pw@p.example/list.m3u"},
        {"the parameter wins over the user part", "http://u@p.example/l?pass=", "pw", "http://u@p.example/l?pass=pw"},
        {"a filled parameter is left alone", "http://p.example/l?password=old", "new",
         "http://p.example/l?password=old"},
        {"a longer name ending in pass is no slot", "http://p.example/l?bypass=", "pw", "http://p.example/l?bypass="},
        {"nothing to fill", "http://p.example/list.m3u", "pw", "http://p.example/list.m3u"},
        {"only the first of two lines", kTwoLines, "pw",
         "http://a.example/get.php?username=u&password=pw\nhttp://b.example/get.php?username=u&password="},
        {"a user part on the second line", "http://a.example/one.m3u\nhttp://u@b.example/two.m3u", "pw",
         "http://a.example/one.m3u\nhttp://u:pw@b.example/two.m3u"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPolicy::fillUrlPassword(c.address, c.password), c.expected) << c.label;
}

TEST(SyncPolicyTest, TellsAnAddressWithABlankPassword)
{
    const struct {
        const char *label;
        QString address;
        bool blank;
    } cases[] = {
        {"empty parameter before another", "http://p.example/get.php?password=&type=m3u", true},
        {"empty parameter at the end", "http://p.example/get.php?username=u&passwd=", true},
        {"empty parameter at a line end", "http://p.example/a?pass=\r\nhttp://p.example/b", true},
        {"user name only", "http://u@p.example/x.m3u", true},
        {"user with an empty password", "https://u:@p.example/x.m3u", true},
        {"filled parameter", "http://p.example/get.php?password=s", false},
        {"filled user part", "http://u:s@p.example/x.m3u", false},
        {"no password at all", "http://p.example/x.m3u", false},
        {"longer parameter name", "http://p.example/x?bypass=", false},
        {"empty text", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPolicy::urlPasswordBlank(c.address), c.blank) << c.label;
}

TEST(SyncPolicyTest, StripsEveryPassword)
{
    const struct {
        const char *label;
        QString address;
        QString expected;
    } cases[] = {
        {"every password parameter", "http://p.example/get.php?username=u&password=s&PWD=t&type=m3u",
         "http://p.example/get.php?username=u&password=&PWD=&type=m3u"},
        {"the user part keeps the user", "https://u:s%40x@p.example:8080/x.m3u", "https://u@p.example:8080/x.m3u"},
        {"both at once", "http://u:s@p.example/get.php?password=s", "http://u@p.example/get.php?password="},
        {"a user part on every line", "http://u:s@a.example/1.m3u\nhttp://v:t@b.example/2.m3u",
         "http://u@a.example/1.m3u\nhttp://v@b.example/2.m3u"},
        {"other parameters stay", "http://p.example/x?bypass=keep&passport=1",
         "http://p.example/x?bypass=keep&passport=1"},
        {"an address without passwords is unchanged", "http://p.example/x.m3u", "http://p.example/x.m3u"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPolicy::stripUrlPassword(c.address), c.expected) << c.label;
}

TEST(SyncPolicyTest, SanitizedSourceKeepsNoPassword)
{
    const Json source =
        Json::parse(R"({"name":"N","type":"m3u","url":"http://u:s@p.example/g?password=s","user":"u","pass":"x"})");
    EXPECT_EQ(SyncPolicy::sanitizeSource(source).dump(),
              R"({"name":"N","type":"m3u","url":"http://u@p.example/g?password=","user":"u","pass":""})");
    const Json noUrl = Json::parse(R"({"name":"N","type":"xtream","pass":"x"})");
    EXPECT_EQ(SyncPolicy::sanitizeSource(noUrl).dump(), R"({"name":"N","type":"xtream","pass":"","url":""})");
}

// What is stripped and stored must come back as the very same address.
TEST(SyncPolicyTest, AddressPasswordRoundTrips)
{
    const QString passwords[] = {"plain", "with space", "a&b=c", "p%40ss", "ünï+cödé", "x@y:z/"};
    const QString addresses[] = {"http://p.example/get.php?username=u&password=&type=m3u_plus",
                                 "http://u@p.example/list.m3u"};
    for (const QString &address : addresses) {
        for (const QString &password : passwords) {
            const QString filled = SyncPolicy::fillUrlPassword(address, password);
            const auto held = addressPassword(filled);
            ASSERT_TRUE(held) << filled.toStdString();
            EXPECT_EQ(held->password, password) << filled.toStdString();
            EXPECT_EQ(SyncPolicy::stripUrlPassword(filled), address) << filled.toStdString();
            EXPECT_EQ(SyncPolicy::fillUrlPassword(SyncPolicy::stripUrlPassword(filled), held->password), filled);
        }
    }
}

TEST(SyncPolicyTest, AddressPasswordTellsWhereItStands)
{
    EXPECT_FALSE(addressPassword("http://p.example/get.php?password=&x=1"));
    EXPECT_FALSE(addressPassword("http://u@p.example/x"));
    const QString second = QStringLiteral("http://a.example/1.m3u\nhttp://b.example/2?pwd=s");
    const auto held = addressPassword(second);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->password, "s");
    EXPECT_EQ(held->at, second.indexOf("pwd="));
    // The parameter comes before the user part, as the blank slot does.
    EXPECT_EQ(addressPassword("http://u:a@p.example/x?pass=b")->password, "b");
    EXPECT_EQ(addressPassword("http://u:a@p.example/x?pass=")->password, "a");
    EXPECT_EQ(blankPasswordAt(kTwoLines), kTwoLines.indexOf("password="));
    EXPECT_FALSE(blankPasswordAt("http://p.example/x.m3u"));
}
