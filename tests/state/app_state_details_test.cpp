// What AppState asks the provider and the metadata service about single items, against the
// test provider on 127.0.0.1: catch-up, details, episodes, the short guide and its queue, and
// posters with their cache.
#include "state/app_state.h"

#include "services/net/http_client.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_provider.h"

#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::InProcessProvider;

namespace {

using Requests = std::vector<testprovider::LoggedRequest>;

// Sorts by start time, so that asked[i] in the queue tests is the request that started i-th. What
// is counted is everything logged since the last clearRequests().
Requests requestsTo(InProcessProvider &provider, const std::string &route)
{
    Requests found;
    for (auto &request : provider.server().requests())
        if (request.route == route)
            found.push_back(std::move(request));
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.startMs < b.startMs; });
    return found;
}

// The most requests that were running at one moment.
int mostAtOnce(const Requests &requests)
{
    int most = 0;
    for (const auto &request : requests) {
        // The number running can only reach a new high when a request starts, so counting at each
        // start is enough. The request counts itself, and one ending in the same millisecond is
        // left out: 0 to 300 and 300 to 600 give 1, not 2.
        const int running = int(std::count_if(requests.begin(), requests.end(), [&](const auto &other) {
            return other.startMs <= request.startMs && other.endMs > request.startMs;
        }));
        most = std::max(most, running);
    }
    return most;
}

// Decoded fully, so that a title with spaces compares equal to the plain text the test asked with.
QString queryValue(const testprovider::LoggedRequest &request, const QString &name)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(name, QUrl::FullyDecoded);
}

// Text without an offset is parsed as local time. Setting the zone keeps the clock reading and
// changes only what it refers to, so 12:00 means 12:00 UTC on every machine; a conversion would
// shift it.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    return t;
}

class AppStateDetailsTest : public test::AppStateFixture
{
protected:
    explicit AppStateDetailsTest(testprovider::ServerOptions provider = test::smallProvider())
        : test::AppStateFixture(std::move(provider))
    {
        // The metadata service and its images are played by the same test provider, so lookups
        // land in its request log under the route "metadata" and can be made to fail like the
        // others.
        m_harness.options().metadataHost = m_provider.baseUrl();
        m_harness.options().metadataImageHost = m_provider.baseUrl();
    }

    void SetUp() override
    {
        test::AppStateFixture::SetUp();
        awaitTask(state().addSource(test::xtreamSourceOf("Main", m_provider)));
        ASSERT_EQ(state().library().loadError(), std::nullopt);
    }

    // Settings and profiles as the boot binds them, with the metadata key.
    void bindSettings()
    {
        // Not part of SetUp, because the poster test first has to see a state without a key. It
        // has to be called again after each restart.
        bindSettingsAndProfiles([](SettingsState &settings) { settings.set("tmdbKey", "test-metadata-key"); });
    }

    // Without a condition the first item is taken. A null answer means that none matched, so
    // callers assert on it before use.
    MediaItemPtr first(const MediaListPtr &items, const std::function<bool(const MediaItem &)> &wanted = {})
    {
        for (const MediaItemPtr &item : *items)
            if (!wanted || wanted(*item))
                return item;
        return nullptr;
    }

    MediaItemPtr archivedChannel()
    {
        return first(state().library().catalog()->live, [](const MediaItem &item) { return item.arch > 0; });
    }

    // Has no poster of its own, so asking for one goes to the cache or the service. The id decides
    // the cache entry: "old0" is found under "movie:old0".
    static MediaItem film(const QString &id, const QString &name)
    {
        MediaItem item;
        item.id = id;
        item.name = name;
        item.kind = MediaKind::movie;
        return item;
    }
};

class AppStateClockTest : public AppStateDetailsTest
{
protected:
    // Static, because it is called to build the argument of the base constructor, before the
    // fixture exists.
    static testprovider::ServerOptions aheadProvider()
    {
        testprovider::ServerOptions options = test::smallProvider();
        options.clockOffset = 3600;
        return options;
    }
    AppStateClockTest() : AppStateDetailsTest(aheadProvider()) {}

    // The provider's own catch-up address of a programme at 12:00 UTC, an hour ahead.
    [[nodiscard]] QString expectedAddress(const MediaItem &channel) const
    {
        // The start is written in the provider's clock, 12:00 UTC plus 3600 seconds being 13-00,
        // and 45 is the programme's length in minutes.
        return m_provider.baseUrl() + "/timeshift/" + m_provider.user() + "/" + m_provider.pass()
            + "/45/2025-03-07:13-00/" + channel.id + ".ts";
    }

    const Programme m_programme{"News", utc("2025-03-07T12:00:00"), utc("2025-03-07T12:45:00"), std::nullopt};
};

} // namespace

// Catch-up needs a channel with catch-up days, a client for its source, and a programme that has
// started and began less than that many days ago. Each row of the table breaks at most one of
// these.
TEST_F(AppStateDetailsTest, CatchUpIsForStartedProgrammesWithinTheChannelsDays)
{
    const MediaItemPtr channel = archivedChannel();
    ASSERT_TRUE(channel);
    MediaItem twoDays = *channel;
    // The days are fixed at two so that the limits in the table do not depend on the provider's
    // catalog.
    twoDays.arch = 2;
    MediaItem none = twoDays;
    none.arch = 0;
    MediaItem asFilm = twoDays;
    asFilm.kind = MediaKind::movie;
    MediaItem noClient = twoDays;
    // The source name matches none of the loaded ones, so no client is found for the channel.
    noClient.src = "Not combined";

    const QDateTime now = utc("2025-03-07T12:00:00");
    // Counts backwards from now: at(3600) started an hour ago and at(-1) starts in a second. Every
    // programme lasts half an hour.
    const auto at = [&](qint64 secondsBefore) {
        return Programme{"P", now.addSecs(-secondsBefore), now.addSecs(-secondsBefore + 1800), std::nullopt};
    };
    struct Case {
        const char *name;
        const MediaItem &channel;
        Programme programme;
        bool expected;
    };
    // Two days are 172800 seconds. A start 172799 seconds ago still counts and one exactly 172800
    // ago does not, whereas at the other end a start at this very moment does.
    const Case cases[] = {
        {"starts in a second", twoDays, at(-1), false},
        {"starts now", twoDays, at(0), true},
        {"started an hour ago", twoDays, at(3600), true},
        {"a second inside the days", twoDays, at(2LL * 86400 - 1), true},
        {"exactly the days ago", twoDays, at(2LL * 86400), false},
        {"three days ago", twoDays, at(3LL * 86400), false},
        {"no catch-up days", none, at(3600), false},
        {"not a channel", asFilm, at(3600), false},
        {"no client", noClient, at(3600), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(state().details().catchUpFor(c.channel, c.programme, now), c.expected) << c.name;

    // canCatchUp() takes only the channel, so it answers whether catch-up is possible at all,
    // before any programme is chosen.
    EXPECT_TRUE(state().details().canCatchUp(twoDays));
    EXPECT_FALSE(state().details().canCatchUp(none));
    EXPECT_FALSE(state().details().canCatchUp(noClient));
    EXPECT_EQ(state().details().catchUpUrl(none, at(3600)), std::nullopt);
}

TEST_F(AppStateClockTest, CatchUpAddressesFollowTheProvidersClock)
{
    const MediaItemPtr channel = archivedChannel();
    ASSERT_TRUE(channel);
    EXPECT_EQ(state().details().catchUpUrl(*channel, m_programme), expectedAddress(*channel));
    // The address is also fetched, which shows that the server accepts it and not only that it
    // matches the expected text.
    const HttpResponse played = awaitTask(appHttp().get(*state().details().catchUpUrl(*channel, m_programme), 10s));
    EXPECT_EQ(played.status, 200);
}

TEST_F(AppStateClockTest, ASavedLibraryLearnsTheClockFromARefreshThatSignsInEvenIfItsListsFail)
{
    // The library has to be saved before the restart, or there would be no saved lists to fall
    // back on. The fault is set before the restart too, so that it meets the refresh made at
    // start.
    ASSERT_TRUE(m_harness.waitForSavedLibrary());
    fault("get_live_streams", "500");
    m_harness.restart();
    ASSERT_TRUE(m_harness.settle());
    // Both must hold for the test to mean anything: the refresh failed, and the lists in use are
    // the saved ones. The clock can then only have come from the sign-in.
    ASSERT_TRUE(state().library().refreshError());
    ASSERT_TRUE(state().library().savedAt());
    const MediaItemPtr channel = archivedChannel();
    ASSERT_TRUE(channel);
    EXPECT_EQ(state().details().catchUpUrl(*channel, m_programme), expectedAddress(*channel));
}

TEST_F(AppStateDetailsTest, ProviderDetailsForFilmsAndSeriesOnly)
{
    const MediaItemPtr movie = first(state().library().catalog()->movies);
    const MediaItemPtr series = first(state().library().catalog()->series);
    ASSERT_TRUE(movie && series);
    const TmdbInfoPtr movieInfo = awaitTask(state().details().providerInfo(*movie));
    const TmdbInfoPtr seriesInfo = awaitTask(state().details().providerInfo(*series));
    ASSERT_TRUE(movieInfo);
    ASSERT_TRUE(seriesInfo);
    EXPECT_EQ(requestsTo(m_provider, "get_vod_info").size(), 1u);
    EXPECT_EQ(requestsTo(m_provider, "get_series_info").size(), 1u);

    const std::vector<Episode> episodes = awaitTask(state().details().episodes(*series));
    EXPECT_FALSE(episodes.empty());

    m_provider.server().clearRequests();
    MediaItem episode = *movie;
    // The film keeps its kind and only its id gets the "ep" prefix, which is enough for it to be
    // taken as an episode and for no request to be sent.
    episode.id = "ep" + movie->id;
    EXPECT_EQ(awaitTask(state().details().providerInfo(episode)), nullptr);
    EXPECT_EQ(awaitTask(state().details().providerInfo(*state().library().catalog()->live->front())), nullptr);
    EXPECT_TRUE(m_provider.server().requests().empty());

    // A failed request is no details, never a failure.
    fault("get_vod_info", "500");
    // The same film got its details above, so the null answer also shows that the earlier ones are
    // not handed out again.
    EXPECT_EQ(awaitTask(state().details().providerInfo(*movie)), nullptr);
}

// Unlike provider details, where a failed request reads as no details, these two calls fail with
// the server's message, and the caller has to handle it.
TEST_F(AppStateDetailsTest, ShortGuideAndEpisodeFailuresReachTheCaller)
{
    const MediaItemPtr channel = state().library().catalog()->live->front();
    EXPECT_FALSE(awaitTask(state().details().epg(*channel)).empty());
    fault("get_short_epg", "500");
    EXPECT_EQ(test::failureOf(state().details().epg(*channel)), "Server returned 500");
    fault("get_series_info", "500");
    EXPECT_EQ(test::failureOf(state().details().episodes(*state().library().catalog()->series->front())),
              "Server returned 500");
}

// The first four calls start at once and the rest wait, the latest being served first. Twenty
// calls therefore go out as 0 to 3, 16 to 19, 12 to 15, 8 to 11 and 4 to 7.
TEST_F(AppStateDetailsTest, ShortGuideRunsFourAtOnceNewestWaitingFirst)
{
    // Slow answers keep the first four running until all twenty calls are made; with quick ones
    // the queue might never fill.
    fault("get_short_epg", "slow:300");
    const MediaList &live = *state().library().catalog()->live;
    ASSERT_GE(live.size(), 20u);
    std::vector<QCoro::Task<std::vector<EpgEntry>>> calls;
    calls.reserve(20);
    for (int i = 0; i < 20; ++i)
        calls.push_back(state().details().epg(*live[std::size_t(i)]));
    // Four are already running before any call is awaited, so a call starts its work when it is
    // made.
    EXPECT_EQ(state().details().shortGuideGate().running(), 4);
    for (auto &call : calls)
        EXPECT_FALSE(awaitTask(std::move(call)).empty());

    const Requests asked = requestsTo(m_provider, "get_short_epg");
    ASSERT_EQ(asked.size(), 20u);
    EXPECT_EQ(mostAtOnce(asked), 4);
    // Compared as sets, because the order inside a group of four is not fixed; only which group a
    // request belongs to is.
    const auto idsAt = [&](std::size_t from, std::size_t count) {
        std::set<QString> ids;
        for (std::size_t i = from; i < from + count; ++i)
            ids.insert(queryValue(asked[i], "stream_id"));
        return ids;
    };
    const auto callIds = [&](std::size_t from, std::size_t count) {
        std::set<QString> ids;
        for (std::size_t i = from; i < from + count; ++i)
            ids.insert(live[i]->id);
        return ids;
    };
    EXPECT_EQ(idsAt(0, 4), callIds(0, 4));
    // Then the newest calls, the oldest waiting one last.
    EXPECT_EQ(idsAt(4, 4), callIds(16, 4));
    EXPECT_EQ(idsAt(16, 4), callIds(4, 4));
}

TEST_F(AppStateDetailsTest, AShortGuideWaitingForAGoneCallerIsNeverSent)
{
    fault("get_short_epg", "slow:300");
    const MediaList &live = *state().library().catalog()->live;
    // These four take every place, so the three calls made next have to wait.
    std::vector<QCoro::Task<std::vector<EpgEntry>>> kept;
    kept.reserve(4);
    for (std::size_t i = 0; i < 4; ++i)
        kept.push_back(state().details().epg(*live[i]));
    // Stands for the caller: a waiting call is tied to this object and is given up when it is
    // destroyed.
    auto screen = std::make_unique<QObject>();
    std::vector<QCoro::Task<std::vector<EpgEntry>>> dropped;
    for (std::size_t i = 4; i < 7; ++i)
        dropped.push_back(state().details().epg(*live[i], screen.get()));
    screen.reset();

    for (auto &call : kept)
        EXPECT_FALSE(awaitTask(std::move(call)).empty());
    // A dropped call ends with a failure, so whoever still awaits it is not left hanging.
    for (auto &call : dropped)
        EXPECT_FALSE(test::failureOf(std::move(call)).empty());
    EXPECT_EQ(requestsTo(m_provider, "get_short_epg").size(), 4u);
    EXPECT_EQ(state().details().shortGuideGate().running(), 0);
    EXPECT_EQ(state().details().shortGuideGate().waiting(), 0);
}

// At most three lookups run at once and, unlike the short guide, those waiting are served oldest
// first. Equal titles share one lookup, and answers, including that there is no poster, are kept
// across a restart.
TEST_F(AppStateDetailsTest, PostersAreLookedUpThreeAtATimeInArrivalOrder)
{
    // Without a key or settings no poster is looked up.
    EXPECT_FALSE(state().canResolvePosters());
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("1", "The Long Road"))), std::nullopt);
    bindSettings();
    ASSERT_TRUE(state().canResolvePosters());
    EXPECT_EQ(state().tmdb().apiKey(), "test-metadata-key");

    // An item's own poster is answered as it is.
    MediaItem own = film("2", "Own");
    own.poster = "http://127.0.0.1:9/own.png";
    EXPECT_EQ(awaitTask(state().posters().posterFor(own)), own.poster);
    EXPECT_TRUE(requestsTo(m_provider, "metadata").empty());

    fault("metadata", "slow:300");
    std::vector<QCoro::Task<std::optional<QString>>> lookups;
    lookups.reserve(11);
    // Nine titles without a poster, Alpha once more and one title that has a poster make eleven
    // calls but only ten requests.
    const QStringList unknown{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India"};
    for (int i = 0; i < 9; ++i)
        lookups.push_back(state().posters().posterFor(film(QString::number(100 + i), unknown[i])));
    // The same title asked again waits for the same lookup.
    lookups.push_back(state().posters().posterFor(film("100", "Alpha")));
    lookups.push_back(state().posters().posterFor(film("200", "The Long Road")));
    EXPECT_EQ(state().posters().running(), 3);
    std::vector<std::optional<QString>> answers;
    answers.reserve(lookups.size());
    for (auto &lookup : lookups)
        answers.push_back(awaitTask(std::move(lookup)));
    // The first ten answers are the nine unknown titles and the repeated Alpha; only the last call
    // finds a poster.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(answers[std::size_t(i)], std::nullopt) << i;
    ASSERT_TRUE(answers.back());
    EXPECT_EQ(*answers.back(), m_provider.baseUrl() + "/t/p/w342/long-road.jpg");

    const Requests asked = requestsTo(m_provider, "metadata");
    ASSERT_EQ(asked.size(), 10u);
    EXPECT_EQ(mostAtOnce(asked), 3);
    const auto queriesAt = [&](std::size_t from, std::size_t count) {
        std::set<QString> queries;
        for (std::size_t i = from; i < from + count; ++i)
            queries.insert(queryValue(asked[i], "query"));
        return queries;
    };
    EXPECT_EQ(queriesAt(0, 3), (std::set<QString>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(queriesAt(9, 1), (std::set<QString>{"The Long Road"}));

    // Known, and known to have none, in memory and after a restart.
    fault("metadata", "none");
    // From here on the log has to stay empty: each later answer must come from memory or, after
    // the restart, from the stored cache.
    m_provider.server().clearRequests();
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("100", "Alpha"))), std::nullopt);
    m_harness.restart();
    bindSettings();
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("100", "Alpha"))), std::nullopt);
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("200", "The Long Road"))), *answers.back());
    EXPECT_TRUE(requestsTo(m_provider, "metadata").empty());
}

// A failure is held for this run only. The second call gets no poster and sends nothing, although
// the service answers again by then, and as nothing was stored, the next start asks anew.
TEST_F(AppStateDetailsTest, AFailedPosterLookupIsNotRememberedButNotAskedAgainThisRun)
{
    bindSettings();
    fault("metadata", "500");
    const MediaItem title = film("300", "The Long Road");
    EXPECT_EQ(awaitTask(state().posters().posterFor(title)), std::nullopt);
    fault("metadata", "none");
    EXPECT_EQ(awaitTask(state().posters().posterFor(title)), std::nullopt);
    EXPECT_EQ(requestsTo(m_provider, "metadata").size(), 1u);
    EXPECT_FALSE(m_harness.prefs().contains("posterCache"));

    m_harness.restart();
    bindSettings();
    EXPECT_TRUE(awaitTask(state().posters().posterFor(title)));
}

TEST_F(AppStateDetailsTest, TheCacheKeepsTheNewest4000AndReadsDamageAsEmpty)
{
    // Written by hand so that the order of the entries is known, because that order decides which
    // one is dropped first.
    QString stored = "{";
    for (int i = 0; i < 4000; ++i)
        stored += QStringLiteral("%1\"movie:old%2\": \"\"").arg(i ? QStringLiteral(",") : QString()).arg(i);
    stored += "}";
    m_harness.prefs().setString("posterCache", stored);
    m_harness.restart();
    bindSettings();

    // The oldest entry is answered from the cache without a request. Using it does not make it
    // newer: it is still the one dropped when the next poster arrives.
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("old0", "Anything"))), std::nullopt);
    EXPECT_TRUE(requestsTo(m_provider, "metadata").empty());
    EXPECT_TRUE(awaitTask(state().posters().posterFor(film("new", "The Long Road"))));
    // The new title would make 4001 entries, so old0 goes, old1 becomes the first and the new one
    // is written last.
    EXPECT_EQ(state().posters().cached(), 4000u);
    const QString written = *m_harness.prefs().getString("posterCache");
    EXPECT_FALSE(written.contains("\"movie:old0\""));
    EXPECT_TRUE(written.startsWith("{\"movie:old1\":\"\""));
    EXPECT_TRUE(written.endsWith("\"movie:new\":\"" + m_provider.baseUrl() + "/t/p/w342/long-road.jpg\"}"));

    // A damaged cache reads as an empty one; values of other kinds are read as text.
    m_harness.prefs().setString("posterCache", R"({"movie:old1": "", )");
    m_harness.restart();
    bindSettings();
    m_provider.server().clearRequests();
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("old1", "Anything"))), std::nullopt);
    // The entry for old1 stands whole before the damage, yet it is asked for again: nothing is
    // saved from a damaged cache, unlike the dead marks, where the sources read earlier are kept.
    EXPECT_EQ(requestsTo(m_provider, "metadata").size(), 1u);

    m_harness.prefs().setString("posterCache", R"({"movie:n": 12})");
    m_harness.restart();
    bindSettings();
    EXPECT_EQ(awaitTask(state().posters().posterFor(film("n", "Anything"))), "12");
}
