// The player API client against the test provider on 127.0.0.1.
#include "services/net/http_client.h"
#include "services/net/net_config.h"
#include "services/provider/provider_url.h"
#include "services/provider/xtream_client.h"

#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/provider_suite.h"

#include "catalog_generator.h"
#include "provider_details.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::failureOf;
namespace tp = brintle::testprovider;

namespace {

class XtreamClientTest : public test::ProviderSuite<XtreamClientTest>
{
public:
    static tp::ServerOptions providerOptions()
    {
        tp::ServerOptions options;
        options.catalog = tp::CatalogSpec{40, 60, 12, 5};
        options.clockOffset = 3600;
        return options;
    }

protected:
    void TearDown() override { NetConfig::setUserAgent(QString()); }

    static XtreamClient client(const QString &password = provider().pass(), std::chrono::milliseconds limit = 20s)
    {
        // A trailing slash and blanks, as users type addresses.
        return XtreamClient(provider().baseUrl() + QStringLiteral("/ "), provider().user(), password, appHttp(), limit);
    }
    static std::vector<tp::LoggedRequest> apiRequests()
    {
        auto all = server().requests();
        std::erase_if(all, [](const tp::LoggedRequest &r) { return r.path != "/player_api.php"; });
        return all;
    }
};

} // namespace

TEST_F(XtreamClientTest, SignsInWithTheAccountAndTheProviderClock)
{
    NetConfig::setUserAgent(QStringLiteral("BrintleTest/1"));
    XtreamClient xtream = client();
    EXPECT_FALSE(xtream.account());
    EXPECT_EQ(xtream.base(), provider().baseUrl());
    awaitTask(xtream.authenticate());

    ASSERT_TRUE(xtream.account());
    const AccountInfo &account = *xtream.account();
    EXPECT_EQ(account.status, "Active");
    EXPECT_EQ(account.maxConnections, 2);
    EXPECT_EQ(account.activeConnections, 0);
    EXPECT_FALSE(account.trial);
    EXPECT_EQ(account.daysLeft(), 29);
    EXPECT_EQ(xtream.clockOffset(), 3600s);

    const auto requests = apiRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "username=demo&password=demo-pass");
    EXPECT_EQ(requests[0].header("User-Agent"), "BrintleTest/1");
}

TEST_F(XtreamClientTest, LoadsTheSixListsAtOnceIntoACatalogWithExactAddresses)
{
    // Every list answers late, so that overlapping requests show in the log.
    for (const auto action : tp::kListActions)
        fault(std::string(action), "slow:300");
    XtreamClient xtream = client();
    const XtreamBodies bodies = awaitTask(xtream.fetchRaw());

    const auto requests = apiRequests();
    ASSERT_EQ(requests.size(), 6u);
    double lastStart = 0;
    double firstEnd = 1e12;
    for (const auto &r : requests) {
        lastStart = std::max(lastStart, r.startMs);
        firstEnd = std::min(firstEnd, r.endMs);
    }
    EXPECT_LT(lastStart, firstEnd) << "the six requests did not overlap";
    std::vector<std::string> queries;
    queries.reserve(requests.size());
    for (const auto &r : requests)
        queries.push_back(r.query);
    std::sort(queries.begin(), queries.end());
    std::vector<std::string> expected;
    expected.reserve(std::size(tp::kListActions));
    for (const auto action : tp::kListActions)
        expected.push_back("username=demo&password=demo-pass&action=" + std::string(action));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(queries, expected);

    const CatalogPtr catalog = parseCatalog(xtream.base(), xtream.username(), xtream.password(), bodies);
    const tp::GeneratedCatalog &generated = server().catalog();
    const tp::Links links = server().links();
    ASSERT_EQ(catalog->live->size(), generated.channels.size());
    ASSERT_EQ(catalog->movies->size(), generated.films.size());
    ASSERT_EQ(catalog->series->size(), generated.shows.size());
    EXPECT_EQ(catalog->liveCategories->size(), generated.liveCategories.size());
    EXPECT_EQ(catalog->movieCategories->size(), generated.filmCategories.size());
    EXPECT_EQ(catalog->seriesCategories->size(), generated.seriesCategories.size());
    for (std::size_t i = 0; i < generated.channels.size(); ++i) {
        const tp::Channel &channel = generated.channels[i];
        const MediaItem &item = *catalog->live->at(i);
        EXPECT_EQ(item.id, QString::number(channel.id));
        EXPECT_EQ(item.url, QString::fromStdString(tp::liveUrl(links, channel.id)));
        EXPECT_EQ(item.epg.has_value(), !channel.epgId.empty()) << channel.id;
        EXPECT_EQ(item.arch, channel.archiveDays ? std::max(channel.archiveDays, 1) : 0) << channel.id;
    }
    for (std::size_t i = 0; i < generated.films.size(); ++i)
        EXPECT_EQ(catalog->movies->at(i)->url, QString::fromStdString(tp::movieUrl(links, generated.films[i])));

    EXPECT_EQ(xtream.xmltvUri(), provider().baseUrl() + "/xmltv.php?username=demo&password=demo-pass");
    const HttpResponse guide = awaitTask(appHttp().get(xtream.xmltvUri(), 20s));
    EXPECT_EQ(guide.status, 200);
}

TEST_F(XtreamClientTest, CatchUpAddressUsesTheProviderClock)
{
    XtreamClient xtream = client();
    awaitTask(xtream.authenticate());
    const QDateTime start(QDate(2024, 3, 7), QTime(18, 30), QTimeZone::utc());
    EXPECT_EQ(xtream.timeshiftUrl(QStringLiteral("7"), start, 90min),
              provider().baseUrl() + "/timeshift/demo/demo-pass/90/2024-03-07:19-30/7.ts");
}

TEST_F(XtreamClientTest, FailuresBecomeSentences)
{
    struct Case {
        const char *label;
        std::string route;
        const char *fault;
        std::string message;
    };
    const Case cases[] = {
        {"refused login", "auth", "auth0", "Invalid credentials"},
        {"array answer", "auth", "array", "Invalid credentials"},
        {"object without user_info", "auth", "object", "Invalid credentials"},
        {"not found", "auth", "404", "Server returned 404"},
        {"server error", "auth", "500", "Server returned 500"},
        {"HTML page instead of JSON", "auth", "not-json", "The provider's sign-in answer is not valid JSON."},
    };
    for (const auto &c : cases) {
        server().clearFaults();
        fault(c.route, c.fault);
        XtreamClient xtream = client();
        EXPECT_EQ(failureOf(xtream.authenticate()), c.message) << c.label;
        EXPECT_FALSE(xtream.account()) << c.label;
    }
    server().clearFaults();
    EXPECT_EQ(failureOf(client(QStringLiteral("wrong")).authenticate()), "Invalid credentials");
}

TEST_F(XtreamClientTest, FailedSignInKeepsTheEarlierAccount)
{
    XtreamClient xtream = client();
    awaitTask(xtream.authenticate());
    fault("auth", "auth0");
    EXPECT_EQ(failureOf(xtream.authenticate()), "Invalid credentials");
    ASSERT_TRUE(xtream.account());
    EXPECT_EQ(xtream.clockOffset(), 3600s);
}

TEST_F(XtreamClientTest, FetchFailsWithTheFirstFailureAfterAllSixFinished)
{
    fault("get_vod_streams", "404");
    fault("get_series", "500");
    fault("get_live_categories", "slow:300");
    XtreamClient xtream = client();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(xtream.fetchRaw()), "Server returned 404");
    // The server logs a request only after its answer has gone out, so the slow list is
    // checked by the time the failure took, not by the log.
    EXPECT_GE(clock.elapsed(), 290) << "the failure came before the slow list had answered";
    EXPECT_EQ(apiRequests().size(), 6u);
}

// Kilobytes of a "Vm..." line of /proc/self/status; -1 when it cannot be read.
static qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

TEST_F(XtreamClientTest, SixListsPastTheBudgetFailWithTheSizeSentenceWithinIt)
{
    constexpr qint64 kBudget = qint64(96) << 20;
    constexpr qint64 kMargin = qint64(64) << 20;
    const char *lists[] = {"get_live_categories", "get_live_streams",      "get_vod_categories",
                           "get_vod_streams",     "get_series_categories", "get_series"};
    const std::string sentence = "The response is larger than the 96 MiB allowed here; the download was stopped.";

    // Announced lengths: each list is taken from the budget when its head arrives.
    for (const char *list : lists)
        fault(list, "huge:40000000");
    // The peak resident size starts again from here.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    clearRefs.close();
    const qint64 before = statusKb("VmRSS:");
    EXPECT_EQ(failureOf(client().fetchRaw(kBudget)), sentence);
    if (peakReset && before > 0)
        EXPECT_LT((statusKb("VmHWM:") - before) << 10, kBudget + kMargin);
    else
        ADD_FAILURE() << "the peak resident size could not be measured";

    // Without lengths: each list is taken from the budget as it arrives.
    server().clearFaults();
    for (const char *list : lists)
        fault(list, "huge-chunked:4000000");
    EXPECT_EQ(failureOf(client().fetchRaw(qint64(12) << 20)),
              "The response is larger than the 12 MiB allowed here; the download was stopped.");

    // The real lists fit well within a small budget.
    server().clearFaults();
    const XtreamBodies bodies = awaitTask(client().fetchRaw(qint64(1) << 20));
    for (const QByteArray &body : bodies)
        EXPECT_TRUE(body.startsWith('['));
}

TEST_F(XtreamClientTest, SlowAnswerTimesOut)
{
    fault("auth", "slow:3000");
    XtreamClient xtream = client(provider().pass(), 300ms);
    try {
        awaitTask(xtream.authenticate());
        ADD_FAILURE() << "no time-out";
    } catch (const std::exception &e) {
        EXPECT_EQ(friendlyError(e), "The server didn't answer. Check the address, port and your connection.")
            << e.what();
    }
}

TEST_F(XtreamClientTest, DetailsEpisodesAndShortGuide)
{
    const tp::GeneratedCatalog &generated = server().catalog();
    XtreamClient xtream = client();

    const tp::Film &film = generated.films.front();
    const TmdbInfoPtr info = awaitTask(xtream.vodInfo(QString::number(film.id)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->runtime, film.minutes);
    EXPECT_EQ(info->year, QString::number(film.year));
    EXPECT_EQ(info->cast, QStringList({"Anna Carter", "Léa Dubois", "Jonas Müller"}));
    EXPECT_EQ(info->directors, QStringList({"Marta Kováč"}));
    ASSERT_TRUE(info->tech);
    EXPECT_EQ(info->tech->resolution(), "180p");
    EXPECT_EQ(info->tech->channels(), "Stereo");
    EXPECT_EQ(info->tech->container,
              film.extension.empty() ? std::nullopt : std::optional(QString::fromStdString(film.extension)));
    EXPECT_FALSE(awaitTask(xtream.vodInfo(QStringLiteral("999999"))));

    const tp::Show &show = generated.shows.front();
    EXPECT_TRUE(awaitTask(xtream.seriesInfo(QString::number(show.id))));
    const std::vector<Episode> episodes = awaitTask(xtream.episodes(QString::number(show.id)));
    int expectedCount = 0;
    for (int season = 1; season <= show.seasons; ++season)
        expectedCount += tp::episodesInSeason(generated, show, season);
    ASSERT_EQ(static_cast<int>(episodes.size()), expectedCount);
    EXPECT_TRUE(std::is_sorted(episodes.begin(), episodes.end(), [](const Episode &a, const Episode &b) {
        return a.season != b.season ? a.season < b.season : a.episodeNum < b.episodeNum;
    }));
    EXPECT_EQ(episodes.front().id, QString::number(tp::episodeId(show, 1, 1)));
    EXPECT_TRUE(
        episodes.front().url.startsWith(provider().baseUrl() + "/series/demo/demo-pass/" + episodes.front().id + "."));
    const HttpResponse episodeStream = awaitTask(appHttp().get(episodes.front().url, 20s));
    EXPECT_EQ(episodeStream.status, 200);

    const auto channel = std::find_if(generated.channels.begin(), generated.channels.end(),
                                      [](const tp::Channel &c) { return !c.epgId.empty(); });
    ASSERT_NE(channel, generated.channels.end());
    server().clearRequests();
    const std::vector<EpgEntry> guide = awaitTask(xtream.shortEpg(QString::number(channel->id)));
    ASSERT_EQ(guide.size(), 3u);
    EXPECT_TRUE(guide[0].isNow());
    EXPECT_FALSE(guide[0].title.isEmpty());
    EXPECT_LE(guide[0].stop, guide[1].start);
    const auto requests = apiRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query,
              "username=demo&password=demo-pass&action=get_short_epg&stream_id=" + std::to_string(channel->id)
                  + "&limit=3");

    fault("get_short_epg", "404");
    EXPECT_EQ(failureOf(xtream.shortEpg(QString::number(channel->id))), "Server returned 404");
}
