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
        {"token, auth and key parameters", "http://p.example/list.m3u?token=t1&Auth=a2&KEY=k3&type=m3u",
         "http://p.example/list.m3u?token=&Auth=&KEY=&type=m3u"},
        {"longer names ending in them stay", "http://p.example/x?api_key=k&oauth=o&xtoken=t",
         "http://p.example/x?api_key=k&oauth=o&xtoken=t"},
        {"an address without passwords is unchanged", "http://p.example/x.m3u", "http://p.example/x.m3u"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPolicy::stripUrlPassword(c.address), c.expected) << c.label;
}

TEST(SyncPolicyTest, AKnownPasswordLeavesAStreamAddressAndComesBackInItsPlace)
{
    const struct {
        const char *label;
        QString address;
        QString stripped;
    } cases[] = {
        {"player API stream", "http://p.example:8080/live/u/s3cr3t/12.ts", "http://p.example:8080/live/u//12.ts"},
        {"film", "http://p.example/movie/u/s3cr3t/7.mkv", "http://p.example/movie/u//7.mkv"},
        {"bare playlist form", "http://p.example/u/s3cr3t/12", "http://p.example/u//12"},
        {"encoded in the path", "http://p.example/live/u/s%40cret/1.ts", "http://p.example/live/u//1.ts"},
        {"password parameter", "http://p.example/play?username=u&password=s3cr3t&id=1",
         "http://p.example/play?username=u&password=&id=1"},
        {"user part", "http://u:s3cr3t@p.example/1.ts", "http://u@p.example/1.ts"},
        {"the file name is never taken", "http://p.example/u/x/s3cr3t", "http://p.example/u/x/s3cr3t"},
        {"a query that looks like a path stays", "http://p.example/x?next=/s3cr3t/",
         "http://p.example/x?next=/s3cr3t/"},
    };
    for (const auto &c : cases) {
        const QString password = c.address.contains("s%40cret") ? QStringLiteral("s@cret") : QStringLiteral("s3cr3t");
        const QString stripped = SyncPolicy::stripKnownPassword(c.address, password);
        EXPECT_EQ(stripped, c.stripped) << c.label;
        if (stripped != c.address) {
            EXPECT_EQ(SyncPolicy::fillKnownPassword(stripped, "u", password), c.address) << c.label;
        }
        // Another user's address gets nothing.
        EXPECT_EQ(SyncPolicy::fillKnownPassword(stripped, "someone", password), stripped) << c.label;
    }
    EXPECT_EQ(SyncPolicy::addressUser("http://p.example/get.php?username=a%20b&password="), "a b");
    EXPECT_EQ(SyncPolicy::addressUser("http://me@p.example/x.m3u"), "me");
    EXPECT_EQ(SyncPolicy::addressUser("http://p.example/x.m3u"), "");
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
                                 "http://u@p.example/list.m3u",
                                 "http://p.example/list.m3u?token=", "http://p.example/p/list?auth=&output=ts",
                                 "http://p.example/x.m3u?id=7&key="};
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

TEST(SyncPolicyTest, KindOfEachKey)
{
    const std::optional<SyncKind> none;
    const struct {
        const char *key;
        std::optional<SyncKind> kind;
    } cases[] = {
        // the sync state's own keys, and any other beginning with "sync"
        {"syncServer", none},
        {"syncEmail", none},
        {"syncAuto", none},
        {"syncLast", none},
        {"syncBase", none},
        {"syncAnything:kid", none},
        // settings: shared ones whole, device ones never; a suffix is no setting
        {"language", SyncKind::scalar},
        {"tmdbKey", SyncKind::scalar},
        {"layout", none},
        {"osPass", none},
        {"language:kid", none},
        // sources and profiles whole only; reminders by base
        {"sources", SyncKind::byId},
        {"sources:kid", none},
        {"profiles", SyncKind::byId},
        {"profiles:kid", none},
        {"reminders", SyncKind::byId},
        {"reminders:kid", SyncKind::byId},
        // sets and maps by base, with or without a profile
        {"favorites", SyncKind::set},
        {"favorites:kid", SyncKind::set},
        {"watched:kid", SyncKind::set},
        {"searches:kid", SyncKind::set},
        {"extraSources:kid", SyncKind::set},
        {"shaderEnabled:kid", SyncKind::set},
        {"positions", SyncKind::map},
        {"positions:kid", SyncKind::map},
        {"durations:kid", SyncKind::map},
        {"deckSkips:kid", SyncKind::map},
        {"collections:kid", SyncKind::map},
        {"introSkips:kid", SyncKind::map},
        {"channelEdits:kid", SyncKind::map},
        {"profileSettings:kid", SyncKind::map},
        // whole scalars
        {"shaderOrder", SyncKind::scalar},
        {"shaderCustom", SyncKind::scalar},
        {"active", SyncKind::scalar},
        {"pinHash", SyncKind::scalar},
        {"pinSalt", SyncKind::scalar},
        {"pinHash:kid", none},
        // everything else stays here
        {"recents", none},
        {"recents:kid", none},
        {"profileCurrent", none},
        {"deadStreams", none},
        {"posterCache", none},
        {"pinWrongTries", none},
        {"pinLockedUntil", none},
        {"favoritesx", none},
        {"", none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPolicy::kindOf(QString::fromLatin1(c.key)), c.kind) << c.key;
}

TEST(SyncPolicyTest, BaseAndIdOfAKey)
{
    EXPECT_EQ(SyncPolicy::baseOf("favorites:kid"), "favorites");
    EXPECT_EQ(SyncPolicy::baseOf("a:b:c"), "a");
    EXPECT_EQ(SyncPolicy::baseOf("positions"), "positions");

    const struct {
        const char *label;
        const char *key;
        const char *object;
        std::optional<std::string> id;
    } cases[] = {
        {"a profile by id", "profiles", R"({"id":"kid","name":"Kid"})", "kid"},
        {"a profile without id", "profiles", R"({"name":"Kid"})", std::nullopt},
        {"a profile with a null id", "profiles", R"({"id":null})", std::nullopt},
        {"a source by name", "sources", R"({"name":"Home","id":"x"})", "Home"},
        {"a source without name", "sources", R"({"type":"m3u"})", std::nullopt},
        {"a reminder by channel and start", "reminders", R"({"ch":"live:7","at":1700000000000,"title":"News"})",
         "live:7|1700000000000"},
        {"a profile's reminder", "reminders:kid", R"({"ch":"live:7","at":5})", "live:7|5"},
        {"a reminder lacking both", "reminders", R"({"title":"News"})", "null|null"},
        {"no object", "profiles", R"(["kid"])", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPolicy::idOf(QString::fromLatin1(c.key), Json::parse(c.object)), c.id) << c.label;
}

TEST(SyncPolicyTest, SourcesLeaveWithoutPasswordsAndComeBackWithThem)
{
    const std::string withPassword =
        R"({"name":"Home","type":"m3u","url":"http://me:s3cret@p.example/get.php?username=me&password=s3cret&type=m3u","user":"me","pass":"s3cret"})";
    const std::string sent =
        R"({"name":"Home","type":"m3u","url":"http://me@p.example/get.php?username=me&password=&type=m3u","user":"me","pass":""})";
    const std::string other = R"({"name":"Demo","type":"demo","url":"","user":"","pass":""})";
    const Json local = Json::array({withPassword, other});

    const Json out = SyncPolicy::outgoing("sources", local);
    EXPECT_EQ(out, Json::array({sent, other}));
    // The whole list in one text leaves without passwords too.
    EXPECT_EQ(SyncPolicy::outgoing("sources", Json("[" + withPassword + "]")), Json("[" + sent + "]"));
    // What is no source is not sent at all; other keys pass as they are.
    EXPECT_EQ(SyncPolicy::outgoing("sources", Json::array({"not json", 5, withPassword})), Json::array({sent}));
    EXPECT_EQ(SyncPolicy::outgoing("sources:kid", local), local);
    EXPECT_EQ(SyncPolicy::outgoing("favorites", local), local);

    // Back unchanged: our own text, password and all. Changed there: the merged one.
    EXPECT_EQ(SyncPolicy::incoming("sources", out, local), local);
    const std::string moved =
        R"({"name":"Home","type":"m3u","url":"http://me@q.example/get.php?username=me&password=&type=m3u","user":"me","pass":""})";
    const std::string added = R"({"name":"New","type":"m3u","url":"http://n.example/x.m3u","user":"","pass":""})";
    EXPECT_EQ(SyncPolicy::incoming("sources", Json::array({moved, other, added}), local),
              Json::array({moved, other, added}));
    // A later source of the same name is ours.
    EXPECT_EQ(SyncPolicy::incoming("sources", Json::array({sent}), Json::array({other, "x", withPassword})),
              Json::array({withPassword}));
    // Only two lists are matched up.
    EXPECT_EQ(SyncPolicy::incoming("sources", Json("[" + sent + "]"), local), Json("[" + sent + "]"));
    EXPECT_EQ(SyncPolicy::incoming("favorites", out, local), out);

    // The password goes back only where another device would put it: a blank in a parameter as
    // "+", in the user part as "%20".
    EXPECT_EQ(SyncPolicy::fillUrlPassword("http://p.example/get.php?username=me&password=&type=m3u", "a b"),
              "http://p.example/get.php?username=me&password=a+b&type=m3u");
    EXPECT_EQ(SyncPolicy::fillUrlPassword("http://me@p.example/x.m3u", "a b"), "http://me:a%20b@p.example/x.m3u");
}
