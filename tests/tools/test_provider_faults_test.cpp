// Every fault switch of the test provider, checked against the server itself with a plain
// HTTP client or a bare socket.
#include "support/provider_suite.h"
#include "support/raw_connection.h"

#include "text_util.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace brintle::testprovider;
using brintle::test::InProcessProvider;
using brintle::test::ProviderSuite;
using brintle::test::RawConnection;
using Json = nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

// The count is cut down to whole milliseconds, so 599.9 ms reads as 599 and a check for at least
// 600 passes only once the full time has gone by.
std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Finds a header in a raw response head. The search includes the line break before the name, so
// the name matches only at the start of a header line and with exactly this spelling. The result
// is empty when the header is absent. For Content-Length, 14 characters long, the value starts 18
// characters after the match: two for the line break, 14 for the name, two for the colon and
// space.
std::string headerOf(const std::string &head, const std::string &name)
{
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const auto from = at + name.size() + 4;
    // If no line break follows, the computed length becomes huge and substr stops at the end of
    // the text, so an unterminated last header is still read whole.
    return head.substr(from, head.find("\r\n", from) - from);
}

class ProviderFaultTest : public ProviderSuite<ProviderFaultTest>
{
public:
    // The stall limit is far longer than the checks on a held answer should take, so a stall does
    // not end by itself while a test looks at it. The stall test copies these options and shortens
    // that limit alone, which keeps its catalog settings the same.
    static ServerOptions providerOptions()
    {
        ServerOptions options;
        options.catalog = CatalogSpec{40, 60, 10, 3};
        options.stallLimit = std::chrono::seconds(20);
        return options;
    }

protected:
    // Hands out a new client by value, so a test can change settings such as decompression on its
    // own copy, and threads do not share one connection.
    static httplib::Client client()
    {
        httplib::Client c(server().baseUrl());
        c.set_read_timeout(std::chrono::seconds(20));
        return c;
    }
    // With an empty action this is the sign-in address, which the fault switches know as the route
    // "auth". With an action, the route is the action's own name, although the path stays the
    // same. The action is appended without escaping.
    static std::string api(const std::string &action)
    {
        return "/player_api.php?username=demo&password=demo-pass" + (action.empty() ? "" : "&action=" + action);
    }
    // The log entry of the last request to `path`, once the server has finished it.
    static LoggedRequest finishedEntry(const std::string &path, std::chrono::milliseconds wait)
    {
        // A wait of zero has already run out when the loop first compares it, so the newest entry
        // for the path comes back at once, even while its endMs is still negative.
        const auto until = Clock::now() + wait;
        for (;;) {
            const auto all = server().requests();
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (it->path == path && (it->endMs >= 0 || Clock::now() >= until))
                    return *it;
            // When no entry for the path has turned up in time, the caller gets a default
            // LoggedRequest instead of an exception.
            if (Clock::now() >= until)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

// Each row sets one fault, checks the faulty answer, checks that another route still works, then
// lifts the fault and asks the first path again. The same kind can look different per route: auth0
// gives the JSON routes a 200 with auth 0, but get.php a 401.
TEST_F(ProviderFaultTest, AnswerFaultsReplaceTheAnswerOfTheirRouteOnly)
{
    // Compared byte for byte below, so spacing and key order count here.
    const std::string authZero = R"({"user_info":{"auth":0}})";
    const struct {
        const char *route;
        const char *kind;
        std::string path;
        int status;
        std::string body;      // empty: not compared
        std::string untouched; // a path of another route that keeps answering normally
    } cases[] = {
        {"auth", "auth0", api(""), 200, authZero, api("get_live_categories")},
        {"get_live_streams", "auth0", api("get_live_streams"), 200, authZero, api("")},
        {"get.php", "auth0", "/get.php?username=demo&password=demo-pass&type=m3u_plus", 401, "", api("")},
        {"get_vod_streams", "401", api("get_vod_streams"), 401, "", api("get_vod_categories")},
        {"xmltv.php", "404", "/xmltv.php?username=demo&password=demo-pass", 404, "", "/epg.xml"},
        {"get_series", "500", api("get_series"), 500, "", api("get_series_categories")},
        {"auth", "array", api(""), 200, "[]", api("get_live_streams")},
        {"get_vod_streams", "object", api("get_vod_streams"), 200, "{}", api("get_live_streams")},
        {"*", "500", "/media/clip.mp4", 500, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.route) + "=" + c.kind);
        fault(c.route, c.kind);
        auto res = client().Get(c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (!c.body.empty()) {
            EXPECT_EQ(res->body, c.body);
        }
        // The row for "*" leaves this empty, because that fault covers every route and there is no
        // unaffected path to ask.
        if (!c.untouched.empty()) {
            auto other = client().Get(c.untouched);
            ASSERT_TRUE(other);
            EXPECT_EQ(other->status, 200);
            // For rows without a body to compare, this still checks that the other route did not
            // answer with an empty body.
            EXPECT_NE(other->body, c.body);
        }
        // A default Fault lifts the switch for this route before the next row runs. Without it the
        // auth0 of the first row would still be active when the second row uses sign-in as its
        // untouched path, and the body comparison there would fail.
        server().setFault(c.route, Fault{});
        auto healed = client().Get(c.path);
        ASSERT_TRUE(healed);
        EXPECT_EQ(healed->status, 200);
    }
}

TEST_F(ProviderFaultTest, NotJsonIsAnHtmlPageLabelledAsJson)
{
    fault("get_live_categories", "not-json");
    auto res = client().Get(api("get_live_categories"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // "begins with". The other tests use the same form.
    EXPECT_EQ(res->body.rfind("<html>", 0), 0U);
    EXPECT_FALSE(Json::accept(res->body));
}

// The undelayed route is asked while the fault is already set, so a delay applied to the whole
// server would show up in the first measurement.
TEST_F(ProviderFaultTest, SlowFirstByteDelaysOnlyThatRoute)
{
    fault("get_live_categories", "slow:600");
    auto start = Clock::now();
    auto fast = client().Get(api("get_vod_categories"));
    ASSERT_TRUE(fast);
    // The bound lies below the 600 ms of the fault, which tells a quick answer from a delayed one
    // and leaves some room for a busy machine.
    EXPECT_LT(msSince(start), 500);
    start = Clock::now();
    auto slow = client().Get(api("get_live_categories"));
    ASSERT_TRUE(slow);
    EXPECT_GE(msSince(start), 600);
    EXPECT_EQ(slow->status, 200);
    // The delay must not change the content: the body is compared with what the generator makes
    // for the same catalog and links.
    EXPECT_EQ(slow->body, listJson(server().catalog(), ListKind::LiveCategories, server().links()));
}

TEST_F(ProviderFaultTest, HeadThenStallSendsHeadersAndHoldsTheBodyUntilTheClientLeaves)
{
    const std::string path = "/xmltv.php";
    // Fetched before the fault is set, because its size is the Content-Length that the stalled
    // head has to announce.
    auto normal = client().Get(path + "?username=demo&password=demo-pass");
    ASSERT_TRUE(normal);
    fault("xmltv.php", "head-stall");
    // A bare socket can look at the head while the body is still missing. The HTTP client would
    // wait for the announced number of bytes.
    RawConnection conn(server().port());
    ASSERT_TRUE(conn.get(path + "?username=demo&password=demo-pass"));
    ASSERT_TRUE(conn.readUntil("\r\n\r\n", std::chrono::seconds(20))) << conn.received();
    EXPECT_EQ(conn.received().rfind("HTTP/1.1 200 OK\r\n", 0), 0U);
    EXPECT_EQ(headerOf(conn.head(), "Content-Length"), std::to_string(normal->body.size()));
    EXPECT_TRUE(conn.body().empty());
    EXPECT_FALSE(conn.peerClosed());
    EXPECT_LT(finishedEntry(path, std::chrono::milliseconds(0)).endMs, 0); // still held

    conn.close();
    const auto closed = Clock::now();
    const LoggedRequest entry = finishedEntry(path, std::chrono::seconds(5));
    EXPECT_GE(entry.endMs, 0);
    EXPECT_LT(msSince(closed), 2000);
}

TEST_F(ProviderFaultTest, StalledAnswersSendTheirPartAndHoldTheRestUntilTheStallLimit)
{
    // A server whose stalls give up soon: the close that ends one shows all that came before it.
    constexpr auto kStallLimit = std::chrono::milliseconds(500);
    // This test starts its own server beside the suite's, so the short limit does not affect the
    // other tests.
    ServerOptions options = providerOptions();
    options.stallLimit = kStallLimit;
    InProcessProvider shortStalls(options);
    ASSERT_TRUE(shortStalls.started());
    const Film &film = shortStalls.server().catalog().films.front();

    const struct {
        const char *kind;
        std::string route;
        std::string path;
        bool halfBody;
    } cases[] = {
        {"head-stall", "xmltv.php", "/xmltv.php?username=demo&password=demo-pass", false},
        {"stall-midway", "movie", "/movie/demo/demo-pass/" + std::to_string(film.id) + ".mp4", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        httplib::Client plain(shortStalls.server().baseUrl());
        auto normal = plain.Get(c.path);
        ASSERT_TRUE(normal);
        ASSERT_TRUE(brintle::test::setFault(shortStalls.server(), c.route, c.kind));
        // The clock starts before the connection is opened, so the measured time covers the entire
        // stall and cannot come out shorter than it.
        const auto start = Clock::now();
        RawConnection conn(shortStalls.server().port());
        ASSERT_TRUE(conn.get(c.path));
        conn.readFor(std::chrono::seconds(20));

        EXPECT_TRUE(conn.peerClosed());
        EXPECT_GE(msSince(start), kStallLimit.count()) << "the answer was not held";
        EXPECT_EQ(conn.received().rfind("HTTP/1.1 200 OK\r\n", 0), 0U);
        // The head promises the full size in both cases, although half of the body or none of it
        // follows.
        EXPECT_EQ(headerOf(conn.head(), "Content-Length"), std::to_string(normal->body.size()));
        // The half is rounded down: of a body of 10001 bytes, the first 5000 are expected.
        EXPECT_EQ(conn.body(), c.halfBody ? normal->body.substr(0, normal->body.size() / 2) : std::string());
        shortStalls.server().clearFaults();
    }
}

TEST_F(ProviderFaultTest, ConnectionResetArrivesBeforeAnyByte)
{
    fault("get_series", "reset");
    RawConnection conn(server().port());
    ASSERT_TRUE(conn.get(api("get_series")));
    conn.readFor(std::chrono::seconds(5));
    // An orderly close would end the reading without an error. ECONNRESET shows that the
    // connection was really reset.
    EXPECT_EQ(conn.error(), ECONNRESET);
    EXPECT_TRUE(conn.received().empty());

    auto res = client().Get(api("get_series"));
    // The HTTP client reports the reset as a result without a response, so there is no status to
    // check.
    EXPECT_FALSE(res);
    // The server itself is unharmed.
    auto next = client().Get(api("get_series_categories"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

TEST_F(ProviderFaultTest, GzipBombInflatesFarBeyondItsSize)
{
    // 64 shifted left by 20 bits is 67108864 bytes, or 64 MiB.
    constexpr std::size_t inflated = 64u << 20;
    fault("get_vod_streams", "gzip-bomb:" + std::to_string(inflated));
    auto c = client();
    // Otherwise the client would unpack the body itself, and the size check below would measure
    // the inflated data.
    c.set_decompress(false);
    auto res = c.Get(api("get_vod_streams"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
    // The limit works out at 134217 bytes. Deflate can shrink a long run of one byte about a
    // thousandfold, so this is within reach.
    EXPECT_LT(res->body.size(), inflated / 500);

    const std::string content = gunzipBytes(res->body);
    EXPECT_EQ(content.size(), inflated);
    // No character other than a space is found, so the whole content is blanks.
    EXPECT_EQ(content.find_first_not_of(' '), std::string::npos);
}

TEST_F(ProviderFaultTest, HugeBodiesComeWithAndWithoutLength)
{
    const struct {
        const char *kind;
        bool chunked;
    } cases[] = {{"huge:5000000", false}, {"huge-chunked:5000000", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        fault("get_live_streams", c.kind);
        auto res = client().Get(api("get_live_streams"));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body.size(), 5000000U);
        EXPECT_EQ(res->body.rfind("[{\"num\":1,", 0), 0U);
        // The two forms exclude each other: the plain one announces its length, the chunked one
        // has no Content-Length and names its transfer encoding instead.
        EXPECT_EQ(res->has_header("Content-Length"), !c.chunked);
        EXPECT_EQ(res->get_header_value("Transfer-Encoding") == "chunked", c.chunked);
    }

    // A client that gives up early on the default gigabyte leaves the server serving.
    fault("get_live_streams", "huge");
    std::size_t got = 0;
    std::string length;
    auto aborted = client().Get(
        api("get_live_streams"), httplib::Headers{},
        [&](const httplib::Response &r) {
            // The response handler runs before any of the body arrives, so the announced length is
            // known even though the download is cut off.
            length = r.get_header_value("Content-Length");
            return true;
        },
        [&](const char *, std::size_t n) {
            got += n;
            // Returning false makes the client drop the download. That happens with the first
            // piece that brings the total to 1048576 bytes or more.
            return got < (1u << 20);
        });
    // A download stopped by its receiver counts as failed, so the result is empty and the length
    // had to be captured in the handler.
    EXPECT_FALSE(aborted);
    EXPECT_EQ(length, "1073741824");
    server().clearFaults();
    auto after = client().Get(api("get_live_streams"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST_F(ProviderFaultTest, FaultNamesReadAsOnTheCommandLine)
{
    // Every kind has to survive the way from name to parsed fault and back, so a kind added to the
    // list without a readable name fails here.
    for (const FaultKind kind : allFaultKinds()) {
        const auto parsed = parseFault(faultName(kind));
        ASSERT_TRUE(parsed) << faultName(kind);
        EXPECT_EQ(parsed->kind, kind);
    }
    // Without a number after the colon, slow falls back to three seconds.
    EXPECT_EQ(parseFault("slow")->millis, 3000);
    EXPECT_EQ(parseFault("slow:250")->millis, 250);
    EXPECT_EQ(parseFault("huge:10")->bytes, 10);
    EXPECT_EQ(parseFault("none")->kind, FaultKind::None);
    // Refused are an empty text, an unknown name, a number for a kind that takes none, a missing
    // or negative number, trailing letters and a word in place of a number.
    for (const char *bad : {"", "teapot", "500:1", "slow:", "slow:-5", "slow:1x", "huge:big"})
        EXPECT_FALSE(parseFault(bad)) << bad;
    EXPECT_TRUE(parseFaultSwitch("get_short_epg=reset"));
    EXPECT_TRUE(parseFaultSwitch("*=404"));
    // A switch needs a known route before the equals sign. The next line has a valid route but no
    // equals sign at all.
    EXPECT_FALSE(parseFaultSwitch("nowhere=404"));
    EXPECT_FALSE(parseFaultSwitch("get.php"));
}

TEST_F(ProviderFaultTest, RequestLogKeepsHeadersQueryAndTiming)
{
    server().clearRequests();
    // The escaped space and the plus sign show whether the log keeps the query as sent: decoding
    // would turn both into spaces.
    const std::string query = "username=demo&password=demo-pass&action=get_live_categories&x=a%20b+c";
    // The log's epochMs is wall-clock time, so the comparison needs system_clock. The steady clock
    // used elsewhere has no fixed relation to the date.
    const std::int64_t before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A bare socket, so the query and headers reach the server exactly as written here.
    RawConnection conn(server().port());
    ASSERT_TRUE(conn.send("GET /player_api.php?" + query
                          + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "User-Agent: Brintle/0.1 (test)\r\nX-Probe: exact  value, kept\r\n"
                            "Connection: close\r\n\r\n"));
    conn.readFor(std::chrono::seconds(5));
    EXPECT_EQ(conn.received().rfind("HTTP/1.1 200 OK", 0), 0U);
    const LoggedRequest e = finishedEntry("/player_api.php", std::chrono::seconds(2));
    EXPECT_EQ(e.method, "GET");
    EXPECT_EQ(e.query, query);
    EXPECT_EQ(e.route, "get_live_categories");
    EXPECT_EQ(e.status, 200);
    // Asked in lower case although it was sent capitalised, so the lookup has to ignore case.
    EXPECT_EQ(e.header("user-agent"), "Brintle/0.1 (test)");
    EXPECT_EQ(e.header("X-Probe"), "exact  value, kept");
    // The client never sent this name, so the log must not present it as a request header.
    EXPECT_EQ(e.header("REMOTE_ADDR"), "");
    EXPECT_GE(e.epochMs, before);
    EXPECT_GE(e.endMs, e.startMs);

    // Requests running at once overlap in the log.
    server().clearRequests();
    // Each request now lasts at least 400 ms, long enough for six threads started one after
    // another to be in progress together.
    fault("get_live_streams", "slow:400");
    std::vector<std::thread> threads;
    threads.reserve(6);
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([] { (void)client().Get(api("get_live_streams")); });
    for (auto &t : threads)
        t.join();
    const auto all = server().requests();
    ASSERT_EQ(all.size(), 6U);
    // The starting values lie outside the expected range, so the first entry replaces firstEnd and
    // lastStart can only grow.
    double lastStart = 0, firstEnd = 1e18;
    for (const auto &r : all) {
        lastStart = std::max(lastStart, r.startMs);
        firstEnd = std::min(firstEnd, r.endMs);
    }
    // If the latest start comes before the earliest end, all six shared a common moment. Starts
    // from 0 to 10 ms and ends from 400 to 410 ms give 10 < 400.
    EXPECT_LT(lastStart, firstEnd);
}

} // namespace
