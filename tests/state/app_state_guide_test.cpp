// AppState's programme guide against test providers on 127.0.0.1: loading one address after
// the other, the window kept, a new day and a new library; the guide lookup of a channel.
#include "state/app_state.h"

#include "services/net/net_config.h"
#include "services/provider/provider_url.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/test_provider.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::InProcessProvider;

namespace {

// The fixture's two providers differ only by seed, and the tests that tell their guides apart
// count on each having guide ids that the other lacks.
testprovider::ServerOptions guideProvider(std::uint64_t seed)
{
    testprovider::ServerOptions options = test::smallProvider({40, 10, 4, seed});
    // From yesterday 00:00 UTC: enough for the window of any zone.
    options.guideDays = 5;
    return options;
}

// Matching entries are moved out, so this relies on requests() handing over a copy of the log.
// Calls can then be repeated, and each one counts every request so far: 1 after the first load, 2
// after a forced one.
std::vector<testprovider::LoggedRequest> requestsTo(InProcessProvider &provider, const std::string &route)
{
    std::vector<testprovider::LoggedRequest> found;
    for (auto &request : provider.server().requests())
        if (request.route == route)
            found.push_back(std::move(request));
    return found;
}

// The guide ids of a provider's channels, in lower case.
QSet<QString> guideIdsOf(InProcessProvider &provider)
{
    QSet<QString> ids;
    for (const auto &channel : provider.server().catalog().channels)
        ids.insert(QString::fromStdString(channel.epgId).toLower());
    return ids;
}

// The ids are looked up exactly as they stand, so the set must hold the lower case form that
// guideIdsOf() gives. An empty set yields false, which would let an EXPECT_FALSE pass without
// proving anything.
bool holdsAnyOf(const XmltvData &guide, const QSet<QString> &ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const QString &id) { return guide.programmes.contains(id); });
}

// Runs AppState with a clock and a time zone that the test holds, so a new day comes by changing
// m_now. The base fixture's m_provider is the one that fault() slows or breaks; m_other stays
// healthy unless a test sets a fault on it directly.
class AppStateGuideTest : public test::AppStateFixture
{
protected:
    AppStateGuideTest() : test::AppStateFixture(guideProvider(1)), m_other(guideProvider(2))
    {
        // m_now is read at each call, so a test that adds a day to it moves the time of the
        // running AppState without a restart.
        m_harness.options().clock = [this] { return m_now; };
        m_harness.options().guide.zone = m_zone;
    }

    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a second
    // provider that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(m_other.started());
        test::AppStateFixture::SetUp();
    }

    AppState &state() { return m_harness.state(); }

    // The source added last becomes the active one, so the order of calls decides whose guide
    // address comes first. The ASSERT leaves only this helper; the calling test would run on after
    // it.
    void add(const Source &source)
    {
        awaitTask(state().addSource(source));
        ASSERT_EQ(state().library().loadError(), std::nullopt);
    }

    // The fixture's provider active, the other one combined with it.
    void addWithExtra()
    {
        // "Other" goes in first so that "Main" ends up active. Its address is then tried first,
        // which the tests of failure order depend on.
        add(test::xtreamSourceOf("Other", m_other));
        add(test::xtreamSourceOf("Main", m_provider));
        awaitTask(state().setExtraSource("Other", true));
        ASSERT_EQ(state().sourceBook().extraSources(), QStringList{"Other"});
        ASSERT_EQ(state().guideUris().size(), 2);
    }

    // Needs a provider that answers slowly or stalls, as otherwise the load could be over before
    // the wait sees it.
    bool waitForGuideLoading()
    {
        return m_harness.waitUntil([this] { return state().guideBook().loading(); });
    }

    // Starts at the real time because the provider's guide is laid out around the real day. It
    // then stands still until a test moves it, so the window computed in a test is the one
    // AppState used.
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    // A fixed zone makes the local day the same on every machine. Berlin is one or two hours ahead
    // of UTC, so its day begins at 23:00 or 22:00 UTC on the date before, and a mix-up of the two
    // days shows.
    QTimeZone m_zone{"Europe/Berlin"};
    InProcessProvider m_other;
};

} // namespace

TEST_F(AppStateGuideTest, WithoutAnAddressNothingIsAsked)
{
    EXPECT_TRUE(state().guideUris().isEmpty());
    awaitTask(state().loadGuide());
    EXPECT_FALSE(state().guideBook().loading());
    EXPECT_FALSE(state().guideBook().loaded());
    // Having no address is not a failure: the load ends with neither a guide nor an error.
    EXPECT_EQ(state().guideBook().error(), std::nullopt);
    EXPECT_TRUE(m_provider.server().requests().empty());
}

TEST_F(AppStateGuideTest, LoadsOnceWithTheUserAgentAndAgainOnlyWhenForced)
{
    add(test::xtreamSourceOf("Main", m_provider));
    ASSERT_FALSE(state().guideUris().isEmpty());
    EXPECT_EQ(state().guideUris(), QStringList{state().library().client()->xmltvUri()});
    NetConfig::setUserAgent("GuideAgent/1.0");
    // Holds the answer back so that the first load is still running when the second call is made.
    fault("xmltv.php", "slow:600");

    auto first = state().loadGuide();
    ASSERT_TRUE(waitForGuideLoading());
    // A second call while one runs does nothing.
    awaitTask(state().loadGuide(), 2s);
    // Still loading here means that the second call returned by itself and did not wait for the
    // first to end.
    EXPECT_TRUE(state().guideBook().loading());
    awaitTask(std::move(first));
    // The agent is set through a static call and not through the harness, so it would outlast this
    // test if it were not put back.
    NetConfig::setUserAgent({});

    EXPECT_FALSE(state().guideBook().loading());
    EXPECT_TRUE(state().guideBook().loaded());
    EXPECT_EQ(state().guideBook().error(), std::nullopt);
    const auto asked = requestsTo(m_provider, "xmltv.php");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().header("User-Agent"), "GuideAgent/1.0");

    // The channels of the library find their programmes by guide id.
    const MediaItemPtr channel = state().library().catalog()->live->front();
    EXPECT_FALSE(state().programmesFor(*channel)->empty()) << channel->name.toStdString();

    // The guide in hand is of the same day, so a plain call sends no request and the count stays
    // at 1. Only the forced call brings it to 2.
    awaitTask(state().loadGuide());
    EXPECT_EQ(requestsTo(m_provider, "xmltv.php").size(), 1u);
    awaitTask(state().loadGuide(true));
    EXPECT_EQ(requestsTo(m_provider, "xmltv.php").size(), 2u);
}

TEST_F(AppStateGuideTest, AFailingAddressGivesWayToTheNextAndGoodOnesAreMerged)
{
    addWithExtra();
    // Breaks the first of the two addresses; the second one alone is enough for loaded() and
    // leaves no error.
    fault("xmltv.php", "404");
    awaitTask(state().loadGuide());
    EXPECT_TRUE(state().guideBook().loaded());
    EXPECT_EQ(state().guideBook().error(), std::nullopt);
    // Ids that both providers share are taken out first, because the other provider's guide may
    // hold them rightly.
    EXPECT_FALSE(holdsAnyOf(*state().guideBook().guide(), guideIdsOf(m_provider) - guideIdsOf(m_other)));
    EXPECT_TRUE(holdsAnyOf(*state().guideBook().guide(), guideIdsOf(m_other)));

    fault("xmltv.php", "none");
    // Forced, because a guide with one failed address already counts as loaded and a plain call
    // would fetch nothing.
    awaitTask(state().loadGuide(true));
    EXPECT_TRUE(holdsAnyOf(*state().guideBook().guide(), guideIdsOf(m_provider) - guideIdsOf(m_other)));
    EXPECT_TRUE(holdsAnyOf(*state().guideBook().guide(), guideIdsOf(m_other) - guideIdsOf(m_provider)));
}

TEST_F(AppStateGuideTest, AllFailingShowsTheFirstFailureAndKeepsTheGuide)
{
    addWithExtra();
    awaitTask(state().loadGuide());
    ASSERT_TRUE(state().guideBook().loaded());
    // Comparing this pointer later shows that the guide object itself stayed, not merely that an
    // equal one took its place.
    const XmltvDataPtr before = state().guideBook().guide();

    fault("xmltv.php", "500");
    // The two statuses differ so that the error tells which failure was kept: 500 belongs to the
    // first address, 404 to the second.
    ASSERT_TRUE(test::setFault(m_other.server(), "xmltv.php", "404"));
    awaitTask(state().loadGuide(true));
    EXPECT_EQ(state().guideBook().error(), friendlyError(QStringLiteral("Guide returned 500")));
    EXPECT_EQ(state().guideBook().guide(), before);
    EXPECT_FALSE(state().guideBook().loading());

    // A dropped connection is a failure like any other, and here the first one.
    fault("xmltv.php", "reset");
    awaitTask(state().loadGuide(true));
    ASSERT_TRUE(state().guideBook().error());
    EXPECT_NE(state().guideBook().error(), friendlyError(QStringLiteral("Guide returned 404")));
    EXPECT_EQ(state().guideBook().guide(), before);
}

TEST_F(AppStateGuideTest, AnAddressOfAnotherSchemeFailsAndTheNextLoads)
{
    test::HttpTestServer playlists;
    // The playlist names its guide address in url-tvg, which is how a file address gets into
    // guideUris().
    playlists.routes().Get("/list.m3u", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("#EXTM3U url-tvg=\"file://localhost/etc/hostname\"\n"
                        "#EXTINF:-1 tvg-id=\"one\",One\nhttp://127.0.0.1:9/one.ts\n",
                        "audio/x-mpegurl");
    });
    playlists.listen();

    add(test::playlistSourceOf("Local", playlists.url("/list.m3u")));
    ASSERT_EQ(state().guideUris(), QStringList{"file://localhost/etc/hostname"});
    awaitTask(state().loadGuide());
    EXPECT_FALSE(state().guideBook().loaded());
    ASSERT_TRUE(state().guideBook().error());
    EXPECT_FALSE(state().guideBook().error()->isEmpty());

    add(test::xtreamSourceOf("Main", m_provider));
    // Adding "Local" again makes it active, so its file address is tried before that of "Main".
    add(test::playlistSourceOf("Local", playlists.url("/list.m3u")));
    awaitTask(state().setExtraSource("Main", true));
    ASSERT_EQ(state().guideUris().size(), 2);
    awaitTask(state().loadGuide());
    EXPECT_TRUE(state().guideBook().loaded());
    EXPECT_EQ(state().guideBook().error(), std::nullopt);
    EXPECT_TRUE(holdsAnyOf(*state().guideBook().guide(), guideIdsOf(m_provider)));
}

TEST_F(AppStateGuideTest, KeepsADayBackAndUpToFiftyTwoHoursAfterTheLocalDayBegan)
{
    add(test::xtreamSourceOf("Main", m_provider));
    awaitTask(state().loadGuide());
    ASSERT_TRUE(state().guideBook().loaded());

    const qint64 from = m_now.addSecs(-24LL * 3600).toMSecsSinceEpoch();
    // At 10:00 UTC on 15 June it is noon in Berlin, where the day began at 22:00 UTC on the 14th.
    // The window then runs from 10:00 UTC on the 14th to 02:00 UTC on the 17th.
    const qint64 to = m_now.toTimeZone(m_zone).date().startOfDay(m_zone).addSecs(52LL * 3600).toMSecsSinceEpoch();
    // The bounds checked in the loop would also hold for an empty guide. These flags prove that
    // programmes reach both edges and lie well ahead of now.
    bool spansFrom = false, spansTo = false, beyondEightHours = false;
    for (const ProgrammeListPtr &list : state().guideBook().guide()->programmes) {
        for (const Programme &p : *list) {
            const qint64 start = p.start.toMSecsSinceEpoch(), stop = p.stop.toMSecsSinceEpoch();
            // A programme that merely overlaps the window is kept, so its stop is checked against
            // the start of the window and its start against the end.
            ASSERT_GT(stop, from) << p.title.toStdString();
            ASSERT_LT(start, to) << p.title.toStdString();
            spansFrom = spansFrom || (start <= from && stop > from);
            spansTo = spansTo || (start < to && stop >= to);
            beyondEightHours = beyondEightHours || start > m_now.addSecs(8LL * 3600).toMSecsSinceEpoch();
        }
    }
    EXPECT_TRUE(spansFrom);
    EXPECT_TRUE(spansTo);
    EXPECT_TRUE(beyondEightHours);
}

TEST_F(AppStateGuideTest, AGuideOfAnEarlierDayIsFetchedAgainAndKeptUntilTheNewOneIsIn)
{
    add(test::xtreamSourceOf("Main", m_provider));
    awaitTask(state().loadGuide());
    ASSERT_TRUE(state().guideBook().loaded());
    const XmltvDataPtr yesterdays = state().guideBook().guide();

    m_now = m_now.addDays(1);
    // loaded() depends on the clock too: it turns false with the new day although nothing was
    // called, and so the plain loadGuide() below fetches again.
    EXPECT_FALSE(state().guideBook().loaded());
    fault("xmltv.php", "slow:400");
    auto loading = state().loadGuide();
    ASSERT_TRUE(waitForGuideLoading());
    EXPECT_EQ(state().guideBook().guide(), yesterdays);
    awaitTask(std::move(loading));
    EXPECT_TRUE(state().guideBook().loaded());
    EXPECT_NE(state().guideBook().guide(), yesterdays);
    EXPECT_EQ(requestsTo(m_provider, "xmltv.php").size(), 2u);

    // A failed load on the next day keeps the guide, as a forced one would.
    const XmltvDataPtr todays = state().guideBook().guide();
    m_now = m_now.addDays(1);
    fault("xmltv.php", "500");
    awaitTask(state().loadGuide());
    EXPECT_EQ(state().guideBook().guide(), todays);
    // The old guide stays on show but does not count as loaded, the same state in which a plain
    // call fetched again above.
    EXPECT_FALSE(state().guideBook().loaded());
    EXPECT_EQ(state().guideBook().error(), friendlyError(QStringLiteral("Guide returned 500")));
}

TEST_F(AppStateGuideTest, ANewLibraryEndsAStalledLoadAndNeverGetsItsGuide)
{
    add(test::xtreamSourceOf("Main", m_provider));
    fault("xmltv.php", "head-stall");
    auto stalled = state().loadGuide();
    ASSERT_TRUE(waitForGuideLoading());
    // Makes sure the download is really held at the provider before the library changes, and that
    // front() below has an entry to read.
    ASSERT_TRUE(m_harness.waitUntil([this] { return !requestsTo(m_provider, "xmltv.php").empty(); }));

    add(test::xtreamSourceOf("Other", m_other));
    // Checked without a wait: the change of library itself ends the loading state, while the
    // stalled task is still to be awaited.
    EXPECT_FALSE(state().guideBook().loading());
    EXPECT_FALSE(state().guideBook().loaded());
    // The new library's load starts at once, not after the stalled download's limit.
    awaitTask(state().loadGuide(), 15s);
    EXPECT_TRUE(state().guideBook().loaded());
    EXPECT_EQ(requestsTo(m_other, "xmltv.php").size(), 1u);

    // The stalled download was hung up on, and what it would have given is dropped.
    awaitTask(std::move(stalled), 15s);
    EXPECT_TRUE(m_harness.waitUntil([this] { return requestsTo(m_provider, "xmltv.php").front().endMs >= 0; }));
    EXPECT_TRUE(state().guideBook().loaded());
    // Looked at only after the stalled task has ended, since a late result could have replaced the
    // new guide up to then.
    EXPECT_FALSE(holdsAnyOf(*state().guideBook().guide(), guideIdsOf(m_provider) - guideIdsOf(m_other)));
}

TEST_F(AppStateGuideTest, AChannelIsFoundByGuideIdElseByItsProvidersName)
{
    add(test::xtreamSourceOf("Main", m_provider));
    awaitTask(state().loadGuide());
    const XmltvData &guide = *state().guideBook().guide();
    ASSERT_FALSE(guide.names.isEmpty());
    // names leads from a display name to a guide id, and programmes from that id to the list.
    const QString displayName = guide.names.constBegin().key();
    const QString id = guide.names.constBegin().value();
    const ProgrammeListPtr expected = guide.programmes.value(id);
    ASSERT_TRUE(expected);

    MediaItem byId;
    byId.id = "9001";
    byId.name = "Something else";
    // Id and name match nothing, so only the guide id can lead to the list, and the upper case
    // shows that case is ignored.
    byId.epg = id.toUpper();
    EXPECT_EQ(state().programmesFor(byId), expected);

    MediaItem byName = byId;
    byName.epg = "no-such-id";
    // A name such as "News" becomes "  NEWS ", so the match must ignore both case and outer
    // spaces.
    byName.name = "  " + displayName.toUpper() + " ";
    EXPECT_EQ(state().programmesFor(byName), expected);

    MediaItem unknown = byName;
    unknown.name = "No such channel";
    EXPECT_TRUE(state().programmesFor(unknown)->empty());

    // A channel the user renamed is still found by the name its provider gave it.
    MediaItem renamed = unknown;
    // The item's own name and guide id still match nothing, so only the provider's name stored in
    // this edit can lead to its programmes.
    m_harness.prefs().setString("channelEdits",
                                QStringLiteral(R"({"edits": {"%1": {"o": "%2", "n": "No such channel"}}, "pins": []})")
                                    .arg(renamed.key(), displayName));
    m_harness.restart();
    // The quiet refresh brings a new library, which forgets any guide loaded before it.
    ASSERT_TRUE(m_harness.settle());
    awaitTask(m_harness.state().loadGuide());
    // The guide was loaded anew after the restart, so the list is another object and only its size
    // can be compared.
    EXPECT_EQ(m_harness.state().programmesFor(renamed)->size(), expected->size());
}
