// The watch page's information and side panels over the real page, a real AppState and real
// libmpv (no picture) with the test provider and its metadata stand-in on 127.0.0.1: the
// episode's heading and whose lists the chips change, the facts line, long descriptions, other
// copies, the season picker, the channel window, the guide box at an injected clock, My list of
// a merged channel, and the trailer address.
#include "screens/watch/watch_info.h"
#include "screens/watch/watch_live_info.h"
#include "screens/watch/watch_screen.h"
#include "screens/watch/watch_side.h"

#include "engine/plugins/url_launcher.h"
#include "l10n/l10n.h"
#include "services/diagnostics/nav_guard.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"

#include <QQuickItem>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Stands in for the user's browser, which has no local counterpart.
class RecordingLauncher : public UrlLauncher
{
public:
    // Keeps the address for the test to inspect and reports success, so the caller goes on as if a
    // browser had opened.
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Screens are opened without a window: open() gives each one the same plain item as its view and
// the shared Playback, and a test then connects an info, side or live model through setWatch. The
// base fixture supplies the state and the local provider, and SetUp adds that provider as a
// source, so its films, series and channels are listed before a test body starts.
class WatchPanelsTest : public test::AppStateFixture
{
protected:
    WatchPanelsTest() : AppStateFixture(test::smallProvider({40, 60, 12, 5, true}))
    {
        // Set in the constructor, which GoogleTest runs before SetUp, so the addresses are in
        // place before the base SetUp. Both metadata hosts then lead to the local provider.
        m_harness.options().metadataHost = m_provider.baseUrl();
        m_harness.options().metadataImageHost = m_provider.baseUrl();
    }

    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        PlaybackOptions options;
        // Longer than the waits in these tests, so neither a stall nor a tick changes the page
        // half way through a check. The guide test sets a short tick of its own.
        options.timings.session.stall = 60s;
        options.timings.watch.tick = 60s;
        options.timings.watch.toast = 30s;
        m_playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), options);
        // Awaited, because the helpers read the shown films, series and channels straight away.
        test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
    }

    void TearDown() override
    {
        // The Playback was built on the settings and the state, so it is the first to go. The
        // guard and the language are set through static calls and would otherwise carry over to
        // the next test.
        m_playback.reset();
        NavGuard::reset();
        L10n::use(QStringLiteral("en"));
    }

    std::unique_ptr<WatchScreen> open(WatchParams params)
    {
        auto screen = std::make_unique<WatchScreen>();
        // A view without a window: enough for the page to lend its engine, which comes back.
        screen->setView(&m_view);
        // The view is set before this call. The returned screen is a local of the test body, so it
        // ends before TearDown resets the Playback.
        screen->open(std::move(params), m_playback.get());
        return screen;
    }

    MediaItemPtr film(const QString &name)
    {
        // The name must match exactly, since copies of one film differ only by a tag at the end,
        // as with "The Long Road (2019)" and "The Long Road (2019) 1080p". ADD_FAILURE marks the
        // test as failed but does not stop it, so null is returned as well.
        for (const MediaItemPtr &item : *state().views().shown()->movies)
            if (item->name == name)
                return item;
        ADD_FAILURE() << "no film " << name.toStdString();
        return nullptr;
    }

    // The series' episodes as the series page hands them to the player: "ep" ids, the series'
    // name and poster.
    QList<WatchEpisode> episodesOf(const MediaItemPtr &series)
    {
        QList<WatchEpisode> out;
        // Blocks until the details service has answered.
        for (const Episode &episode : test::awaitTask(state().details().episodes(*series))) {
            MediaItem item;
            item.id = QStringLiteral("ep") + episode.id;
            item.name = series->name + QStringLiteral(" – ") + episode.title;
            item.kind = MediaKind::movie;
            item.url = episode.url;
            item.poster = series->poster;
            out.append({episode, makeItem(std::move(item))});
        }
        return out;
    }

    // Searches by season and episode number and not by place in the list, so the order of the
    // provider's answer does not matter. A miss fails the test and gives an entry without an item.
    static WatchEpisode entryAt(const QList<WatchEpisode> &episodes, int season, int number)
    {
        for (const WatchEpisode &entry : episodes)
            if (entry.episode.season == season && entry.episode.episodeNum == number)
                return entry;
        ADD_FAILURE() << "no S" << season << "E" << number;
        return {};
    }

    // A series of the provider with at least `seasons` seasons, and its episodes.
    std::pair<MediaItemPtr, QList<WatchEpisode>> seriesWith(int seasons)
    {
        for (const MediaItemPtr &show : *state().views().shown()->series) {
            QList<WatchEpisode> episodes = episodesOf(show);
            // The first season needs five episodes because tests ask for numbers 3 and 5 in it.
            // The first series that fits is taken.
            if (watchSeasons(episodes).size() >= seasons && inSeason(episodes, 1).size() >= 5)
                return {show, episodes};
        }
        ADD_FAILURE() << "no series with " << seasons << " seasons";
        return {};
    }

    // The series goes along with the episode, which lets the panels show the series' name and plot
    // and tell which of the two a chip changes.
    std::unique_ptr<WatchScreen> openEpisode(const MediaItemPtr &series, const QList<WatchEpisode> &episodes,
                                             const WatchEpisode &entry)
    {
        WatchParams params;
        params.item = entry.item;
        params.series = series;
        params.episodes = episodes;
        return open(std::move(params));
    }

    // Counts the requests logged under a route since the provider started. A test that wants to
    // see a new one keeps the number from before and compares.
    std::size_t asked(const std::string &route)
    {
        const auto log = m_provider.server().requests();
        return std::size_t(std::count_if(log.begin(), log.end(), [&](const auto &r) { return r.route == route; }));
    }

    int getsOf(const MediaItemPtr &item)
    {
        // The query is left out of the comparison, and the item must have an address.
        const std::string path = QUrl(*item->url).path().toStdString();
        int count = 0;
        for (const auto &request : m_provider.server().requests())
            count += request.method == "GET" && request.path == path;
        return count;
    }

    // Keeps the order of the chips, so a test can compare the whole row at once.
    static QStringList labelsOf(const QVariantList &chips)
    {
        QStringList out;
        for (const QVariant &chip : chips)
            out << chip.toMap().value("label").toString();
        return out;
    }

    // Lent to each screen that open() makes. As a member it outlives them, since they are locals
    // of the test bodies.
    QQuickItem m_view;
    std::unique_ptr<Playback> m_playback;
};

// A film with nothing but a name and perhaps a rating. It serves both as the subject that gives
// the rating and as the item whose name gives the quality tag.
MediaItemPtr titled(const QString &name, const std::optional<QString> &rating = {})
{
    return makeItem({.id = "1", .name = name, .kind = MediaKind::movie, .rating = rating});
}

} // namespace

TEST(WatchFacts, LineFromTheDetailsTheSubjectAndTheName)
{
    TmdbInfo full;
    full.year = "2019";
    // 102 minutes is one hour and 42 minutes, shown as "1h 42m".
    full.runtime = 102;
    // Shown with one decimal, so 7.26 becomes 7.3.
    full.voteAverage = 7.26;
    full.certification = "12A";
    TmdbInfo zero;
    // A vote of zero is still a vote as far as the choice goes: the subject's own 6.1 does not
    // take its place and the line stays empty.
    zero.voteAverage = 0.0;
    TmdbInfo tech;
    // The height gives "1080p", but only when the name has no tag: "Film 720p" keeps 720p.
    tech.tech = TechInfo{.width = 1920, .height = 1080};
    const struct {
        const char *label;
        const TmdbInfo *info;
        MediaItemPtr subject;
        QString name;
        QString facts;
    } cases[] = {
        {"every fact", &full, titled("Film", "5.0"), "Film 4K", "2019  ·  1h 42m  ·  ★ 7.3  ·  12A  ·  4K"},
        {"a vote of zero shows no star", &zero, titled("Film", "6.1"), "Film", ""},
        {"the subject's own rating without details", nullptr, titled("Film", "6.1"), "Film", "★ 6.1"},
        {"a rating of 0.0 shows no star", nullptr, titled("Film", "0.0"), "Film", ""},
        {"a rating of 0 shows no star", nullptr, titled("Film", "0"), "Film", ""},
        {"quality from the name first", &tech, titled("Film"), "Film 720p", "720p"},
        {"else the file's resolution", &tech, titled("Film"), "Film", "1080p"},
        {"no details: rating and the name's tag only", nullptr, titled("Film", "7.4"), "Film FHD", "★ 7.4  ·  1080p"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(watchFacts(c.info, *c.subject, *titled(c.name)), c.facts) << c.label;

    // A zero rating gives no star at all, and spaces around the number are dropped.
    EXPECT_EQ(starOf(QStringLiteral("0.0")), std::nullopt);
    EXPECT_EQ(starOf(QStringLiteral(" 8.4 ")), QStringLiteral("★ 8.4"));
}

TEST(WatchFacts, GuideTimesInTheInterfaceLocale)
{
    // Built in local time and shown in local time, so the expected hours do not hang on the
    // machine's time zone.
    const QDateTime eight = QDateTime(QDate(2026, 3, 1), QTime(20, 0));
    const EpgEntry entry{QStringLiteral("News"), eight, eight.addSecs(3600)};
    EXPECT_EQ(programmeTimes(entry, QLocale(QStringLiteral("es"))), QStringLiteral("20:00 – 21:00"));
    EXPECT_EQ(programmeTimes(entry, QLocale(QStringLiteral("en"))), QStringLiteral("8:00 PM – 9:00 PM"));
}

TEST_F(WatchPanelsTest, EpisodeShowsItsSeriesAndChangesTheRightLists)
{
    // The episodes are fetched before the fault on get_series_info is set, as seriesWith needs the
    // provider to answer.
    const auto [series, episodes] = seriesWith(1);
    ASSERT_TRUE(series);
    const WatchEpisode third = entryAt(episodes, 1, 3);
    // No details at all: the series' own plot is shown.
    fault("get_series_info", "500");
    auto screen = openEpisode(series, episodes, third);
    WatchInfoModel info;
    info.setWatch(screen.get());
    // Loading has to end after a failed request too, or this wait would run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.loading(); }, 10000));

    EXPECT_EQ(info.title(), series->name);
    EXPECT_EQ(info.subtitle(), QStringLiteral("S1 · E3 · ") + third.episode.title.trimmed());
    ASSERT_TRUE(series->plot);
    EXPECT_EQ(info.description(), *series->plot);
    // The whole row is compared, so a chip for copies or a trailer would fail the check as much as
    // a missing one.
    EXPECT_EQ(info.chipIds(), (QStringList{"favorite", "watched", "collection", "details"}))
        << "an episode has no other copies; no details, no trailer";
    EXPECT_TRUE(info.genres().isEmpty() && info.directors().isEmpty() && info.cast().isEmpty());

    // My list is kept for the series and the watched mark for the single episode. Each pair of
    // checks also proves that the other item was left alone.
    info.activate("favorite");
    EXPECT_TRUE(state().lists().isFavorite(*series));
    EXPECT_FALSE(state().lists().isFavorite(*third.item));
    info.activate("watched");
    EXPECT_TRUE(state().lists().isWatched(*third.item));
    EXPECT_FALSE(state().lists().isWatched(*series));
    ASSERT_TRUE(state().createCollection("Sunday"));
    // The series is put in the collection, not the episode; the chip has to read "In a collection"
    // from the series.
    state().toggleInCollection("Sunday", *series);
    EXPECT_EQ(labelsOf(info.chips()), (QStringList{"In My list", "Mark not watched", "In a collection", "Details"}));
}

TEST_F(WatchPanelsTest, DescriptionsFoldAfterTheLimit)
{
    const struct {
        int length;
        bool folds;
    } cases[] = {{260, false}, {261, true}};
    // The two lengths stand on either side of the limit: 260 characters are still short and 261
    // are long. The length is also part of the id, so the two films are different items.
    for (const auto &c : cases) {
        WatchParams params;
        params.item = makeItem({.id = "880" + QString::number(c.length),
                                .name = "Quiet Film",
                                .kind = MediaKind::movie,
                                .url = m_provider.baseUrl() + "/media/clip.mp4",
                                .plot = QString(c.length, QLatin1Char('a'))});
        auto screen = open(std::move(params));
        WatchInfoModel info;
        info.setWatch(screen.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !info.loading(); }, 10000));
        EXPECT_EQ(info.longDescription(), c.folds) << c.length;
        EXPECT_EQ(info.description().size(), c.length) << "the whole text; the view cuts it";
    }
    WatchParams params;
    params.item = makeItem({.id = "8800",
                            .name = "Silent Film",
                            .kind = MediaKind::movie,
                            .url = m_provider.baseUrl() + "/media/clip.mp4"});
    auto screen = open(std::move(params));
    WatchInfoModel info;
    info.setWatch(screen.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.loading(); }, 10000));
    // Without a plot the placeholder is shown, and it does not count as a long text.
    EXPECT_EQ(info.shownDescription(), "No description from your provider yet.");
    EXPECT_FALSE(info.longDescription());
}

TEST_F(WatchPanelsTest, OtherCopiesPlayInPlaceAndAskForTheirDetails)
{
    // Set before the film is opened, so the first load of details already has the key and can
    // bring directors and cast.
    m_settings->set("tmdbKey", QStringLiteral("test-metadata-key"));
    const MediaItemPtr plain = film("The Long Road (2019)");
    const MediaItemPtr full = film("The Long Road (2019) 1080p");
    ASSERT_TRUE(plain && full);
    WatchParams params;
    params.item = plain;
    auto screen = open(std::move(params));
    WatchInfoModel info;
    info.setWatch(screen.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.loading(); }, 10000));
    ASSERT_TRUE(info.info());
    // The playing copy is not in the list.
    EXPECT_EQ(info.copies(), (QStringList{"4K", "1080p"})) << "by quality tag, best first";
    EXPECT_TRUE(info.chipIds().contains("copies"));
    EXPECT_EQ(info.directors(), "Directed by Dee Rector, Co Rector");
    EXPECT_EQ(info.cast().split(", ").size(), 6) << "the first six names";
    // The count so far, so that the requests made for the other copy can be told from those for
    // this film.
    const std::size_t searches = asked("metadata");

    // Index 1 of the list just checked is the 1080p copy.
    info.chooseCopy(1);
    EXPECT_EQ(screen->current()->key(), full->key());
    EXPECT_TRUE(QTest::qWaitFor([&] { return getsOf(full) > 0; }, 10000)) << "the copy plays in place";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.loading(); }, 10000));
    EXPECT_GT(asked("metadata"), searches) << "the details are asked again for the copy";
    // The list is now made from the other side: the 1080p copy plays and is gone from it, and the
    // film played before appears under its full name, after the tagged one.
    EXPECT_EQ(info.copies(), (QStringList{"4K", "The Long Road (2019)"})) << "a copy without a tag by its name";
}

TEST_F(WatchPanelsTest, TrailerOpensOneAddressWhoseKeyCannotEscape)
{
    WatchParams params;
    params.item = film("The Long Road (2019)");
    auto screen = open(std::move(params));
    WatchInfoModel info;
    auto launcher = std::make_shared<RecordingLauncher>();
    info.setLauncher(launcher);
    info.setWatch(screen.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.loading(); }, 10000));
    auto details = std::make_shared<TmdbInfo>();
    // Holds the characters that would change an address if they were pasted in as they are: "&"
    // would begin a second query item and "#" a fragment.
    details->trailer = QStringLiteral("a b&c#d");
    // Put in by hand once loading has ended, so an answer still on its way cannot replace it.
    info.setInfo(details);
    ASSERT_TRUE(info.chipIds().contains("trailer"));

    info.activate("trailer");
    ASSERT_EQ(launcher->opened.size(), 1u);
    const QUrl &address = launcher->opened[0];
    EXPECT_EQ(address.scheme(), "https");
    EXPECT_EQ(address.path(), "/watch");
    EXPECT_TRUE(address.fragment().isEmpty());
    const QUrlQuery query(address);
    // A single item, no fragment and the decoded value equal to the key together show that the
    // whole key stayed inside "v".
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue("v", QUrl::FullyDecoded), "a b&c#d");
}

TEST_F(WatchPanelsTest, SeasonPickerAndTheListItFollows)
{
    const auto [series, episodes] = seriesWith(2);
    ASSERT_TRUE(series);
    // A series of one season: its first season alone.
    const QList<WatchEpisode> single = inSeason(episodes, 1);
    {
        auto screen = openEpisode(series, single, entryAt(single, 1, 2));
        WatchSideModel side;
        side.setWatch(screen.get());
        EXPECT_TRUE(side.hasEpisodes());
        EXPECT_TRUE(side.seasonLabels().isEmpty()) << "no picker below two seasons";
        EXPECT_EQ(side.episodeCount(), single.size());
    }

    const WatchEpisode fifth = entryAt(episodes, 1, 5);
    auto screen = openEpisode(series, episodes, fifth);
    WatchSideModel side;
    side.setWatch(screen.get());
    // value() gives an empty text when there is no second entry, so a short list fails here and
    // does not crash.
    EXPECT_EQ(side.seasonLabels().value(1), "Season 2");
    EXPECT_EQ(side.seasonIndex(), 0);
    // Rows count from zero, so row 4 is episode 5.
    EXPECT_TRUE(side.episodeAt(4).value("current").toBool()) << "the playing fifth episode";

    // Choosing a season only changes what is listed. The fifth episode of season 1 plays on, so no
    // row of season 2 may be marked.
    side.chooseSeason(1);
    EXPECT_EQ(side.season(), 2);
    EXPECT_EQ(side.seasonIndex(), 1);
    EXPECT_EQ(side.episodeCount(), inSeason(episodes, 2).size());
    for (int i = 0; i < side.episodeCount(); ++i)
        EXPECT_FALSE(side.episodeAt(i).value("current").toBool()) << i;

    // Back from the full player: the list follows the playing episode again.
    screen->fullScreen();
    // The engine is lent to the full player for a while; once it is back the list has to leave the
    // chosen season 2 and return to season 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->handedOff(); }, 5000));
    EXPECT_EQ(side.season(), 1);
    EXPECT_TRUE(side.episodeAt(4).value("current").toBool());

    // Choosing an episode plays it in place; the list follows it.
    side.chooseSeason(1);
    // Row 0 belongs to the season being listed, so this is the first episode of season 2 and not
    // of the season that was playing.
    side.playEpisode(0);
    EXPECT_EQ(screen->current()->key(), inSeason(episodes, 2).first().item->key());
    EXPECT_EQ(side.season(), 2);
    EXPECT_TRUE(side.episodeAt(0).value("current").toBool());
    EXPECT_GT(side.relatedCount(), 0) << "related series";
}

// At most 100 channels are listed, starting eight before the current one: 150 gives 142 to 241. At
// the start the window is held at 1, so 5 gives 1 to 100. Near the end it is moved back to stay
// full, so 298 gives 201 to 300 and not 290 onwards.
TEST_F(WatchPanelsTest, ChannelWindowAroundTheCurrentChannel)
{
    MediaList many;
    for (int i = 1; i <= 300; ++i)
        many.push_back(makeItem({.id = "70" + QString::number(i),
                                 .name = "Channel " + QString::number(i),
                                 .kind = MediaKind::live,
                                 .url = m_provider.baseUrl() + "/media/live.m3u8"}));
    const struct {
        int position; // from 1
        int first, last;
    } cases[] = {{150, 142, 241}, {5, 1, 100}, {298, 201, 300}};
    for (const auto &c : cases) {
        WatchParams params;
        // Positions count from 1 and the list from 0.
        params.item = many[static_cast<size_t>(c.position - 1)];
        params.channels = many;
        auto screen = open(std::move(params));
        WatchSideModel side;
        side.setWatch(screen.get());
        ASSERT_EQ(side.channelCount(), 100) << c.position;
        // The number is the channel's place in the full list, not its row in the window.
        EXPECT_EQ(side.channelAt(0).value("number").toInt(), c.first) << c.position;
        EXPECT_EQ(side.channelAt(99).value("number").toInt(), c.last) << c.position;
        // The row inside the window: 150 is at 8, 5 at 4 and 298 at 97.
        const int at = c.position - c.first;
        EXPECT_TRUE(side.channelAt(at).value("current").toBool()) << c.position;
        EXPECT_EQ(side.channelAt(at).value("name").toString(), "Channel " + QString::number(c.position));
    }

    WatchParams params;
    // No channel list is handed over here, only the item itself.
    params.item = many.front();
    auto screen = open(std::move(params));
    WatchSideModel side;
    side.setWatch(screen.get());
    EXPECT_EQ(side.channelCount(), 0) << "one channel: nothing else to list";
}

TEST_F(WatchPanelsTest, GuideBoxAtTheInjectedClockMovesOnWithTheTick)
{
    MediaItemPtr channel;
    std::vector<EpgEntry> guide;
    for (const MediaItemPtr &item : *state().views().shown()->live) {
        guide = test::awaitTask(state().details().epg(*item));
        // Two entries are needed, one for now and one for next, and the channel must have an
        // address to play.
        if (guide.size() >= 2 && item->url) {
            channel = item;
            break;
        }
    }
    ASSERT_TRUE(channel) << "a channel with a short guide";
    // Ordered by start, so the first two entries follow one another and can serve as now and next.
    std::sort(guide.begin(), guide.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    const EpgEntry on = guide[0];
    const EpgEntry next = guide[1];
    // Half way through the first programme, hence the progress of 0.5. The clock below captures
    // this variable by reference, so assigning to it later moves the time for the page.
    QDateTime now = on.start.addSecs(on.start.secsTo(on.stop) / 2);
    m_playback->setClocks({.wallMs = [&now] { return now.toMSecsSinceEpoch(); }});
    PlaybackTimings timings;
    timings.session.stall = 60s;
    // Replaces the 60 seconds from SetUp, so the progress can move within the test. It is set
    // before the screen is opened.
    timings.watch.tick = 150ms;
    m_playback->setTimings(timings);

    WatchParams params;
    params.item = channel;
    auto screen = open(std::move(params));
    LiveInfoModel live;
    live.setWatch(screen.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.hasNow(); }, 10000));
    EXPECT_EQ(live.nowTitle(), on.title);
    EXPECT_NEAR(live.progress(), 0.5, 0.01);
    EXPECT_EQ(live.nowTimes(), programmeTimes(on, QLocale(QStringLiteral("en"))));
    ASSERT_TRUE(live.hasNext());
    EXPECT_EQ(live.nextTitle(), next.title);
    EXPECT_EQ(live.name(), channel->name);
    EXPECT_EQ(live.category(), state().views().liveCategoryName(*channel));

    // Three quarters of the way through, so the progress should reach about 0.75, past the 0.7
    // waited for.
    now = on.start.addSecs(on.start.secsTo(on.stop) * 3 / 4);
    // Read straight after the clock was moved: the progress is worked out on a tick and kept, not
    // computed when it is asked for.
    EXPECT_NEAR(live.progress(), 0.5, 0.01) << "nothing moves before the tick";
    EXPECT_TRUE(QTest::qWaitFor([&] { return live.progress() > 0.7; }, 5000)) << "the tick moves the stripe";

    // A channel of a playlist source has no guide.
    test::awaitTask(state().addSource(test::playlistSourceOf(
        "List", m_provider.baseUrl() + "/bare.m3u?username=" + m_provider.user() + "&password=" + m_provider.pass())));
    // The newly added source has become the active one, so the shown channels below are those of
    // the playlist.
    ASSERT_EQ(state().activeName(), "List");
    ASSERT_FALSE(state().views().shown()->live->empty());
    WatchParams other;
    other.item = state().views().shown()->live->front();
    auto playlist = open(std::move(other));
    LiveInfoModel none;
    none.setWatch(playlist.get());
    // There is no signal for a guide that never comes, so the test waits for several ticks of 150
    // ms before it looks.
    QTest::qWait(500);
    EXPECT_FALSE(none.hasNow());
    EXPECT_FALSE(none.hasNext()) << "No guide for this channel.";
}

TEST_F(WatchPanelsTest, ChannelSavedThroughAMergedCopyLeavesMyListInOneTap)
{
    MediaItemPtr channel;
    MediaItemPtr copy;
    // Takes the first channel that has an address and at least one other copy merged with it; the
    // first of those copies is the one saved.
    for (const MediaItemPtr &item : *state().views().shown()->live)
        if (const MediaList copies = state().views().alternatesFor(*item); !copies.empty() && item->url) {
            channel = item;
            copy = copies.front();
            break;
        }
    ASSERT_TRUE(channel && copy) << "a merged channel";
    // Saved under the copy, so the channel that is opened is not itself the saved item.
    state().toggleFavorite(*copy);
    WatchParams params;
    params.item = channel;
    auto screen = open(std::move(params));
    LiveInfoModel live;
    live.setWatch(screen.get());
    // The chip is already on for the channel, because a saved copy counts for it too.
    ASSERT_EQ(labelsOf(live.chips()).value(0), "In My list");
    EXPECT_TRUE(live.chips().value(0).toMap().value("on").toBool());

    // One tap has to clear the copy's entry. If it only toggled the channel, the channel would be
    // added and the chip would stay on.
    live.activate("favorite");
    EXPECT_FALSE(state().lists().isFavorite(*channel));
    EXPECT_FALSE(state().lists().isFavorite(*copy));
    EXPECT_EQ(labelsOf(live.chips()).value(0), "My list");
}
