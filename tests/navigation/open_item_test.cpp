/*
 * Drives openItem, playMedia and openCatchUp against a stack window and checks which page ends up
 * on top and with which arguments. The fixture supplies what steers the choice: an environment
 * whose player flag picks between PlayerScreen and WatchScreen, and a clock for NavGuard that
 * moves only when a test moves it. Pages pile up on one window during a test, so the depth is the
 * starting page plus those opened so far, unless one replaced another. Between two opens meant to
 * succeed the clock must move on, or the guard refuses the second.
 */
#include "navigation/open_item.h"

#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Keeps the order of the list, so callers can check sequence as well as content. A missing
// argument also gives an empty result, which is why absence is tested with isValid() instead.
// Entries are dereferenced unchecked and must hold a MediaItemPtr.
QStringList namesOf(const QVariant &list)
{
    QStringList names;
    for (const QVariant &entry : list.toList())
        names << entry.value<MediaItemPtr>()->name;
    return names;
}

// The id ends the stream address, so the url argument of a page shows which item reached it.
MediaItemPtr playable(MediaKind kind, const QString &id, const QString &name)
{
    // Filled field by field: GCC 12 warns about a braced record with optional members here.
    MediaItem item;
    item.id = id;
    item.name = name;
    item.kind = kind;
    item.url = QStringLiteral("http://127.0.0.1:9/") + id;
    return makeItem(std::move(item));
}

// Leaves the url unset. Films and series still open their own pages that way, while a live channel
// is refused.
MediaItemPtr bare(MediaKind kind, const QString &id, const QString &name)
{
    MediaItem item;
    item.id = id;
    item.name = name;
    item.kind = kind;
    return makeItem(std::move(item));
}

class RoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes to NavGuard through a static call and captures this fixture, which dies
        // after each test; hence the reset in TearDown.
        NavGuard::setClock([this] { return m_now; });
    }
    void TearDown() override { NavGuard::reset(); }

    RouteEnv env()
    {
        // m_player is read when the router asks, so changing it affects an environment built
        // earlier too.
        return {[this] { return m_player; },
                [](const MediaItem &channel, const Programme &) -> std::optional<QString> {
                    // An arch of 0 stands for a channel without catch-up here, and nullopt tells
                    // the router there is no address.
                    if (channel.arch == 0)
                        return std::nullopt;
                    return QStringLiteral("http://127.0.0.1:9/timeshift/") + channel.id;
                }};
    }
    // Far enough apart that the debounce lets every step through.
    void later() { m_now += 1000; }

    qint64 m_now = 1'000'000;
    // True leads playback to PlayerScreen and false to WatchScreen, except for catch-up, which
    // uses PlayerScreen either way.
    bool m_player = true;
    test::StackWindow m_window;
};

} // namespace

// The list passed along may mix kinds. Only its live channels become the queue, and a queue of one
// is left out.
TEST_F(RoutingTest, LiveChannelsTakeTheChannelsOfTheirQueue)
{
    const auto one = playable(MediaKind::live, QStringLiteral("1"), QStringLiteral("One"));
    const auto two = playable(MediaKind::live, QStringLiteral("2"), QStringLiteral("Two"));
    const auto film = playable(MediaKind::movie, QStringLiteral("3"), QStringLiteral("Film"));

    ASSERT_TRUE(openItem(m_window.page(), env(), one, {one}));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("title")).toString(), QStringLiteral("One"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("url")).toString(), QStringLiteral("http://127.0.0.1:9/1"));
    EXPECT_FALSE(m_window.args().value(QStringLiteral("queue")).isValid()) << "one channel: nothing to zap";
    EXPECT_FALSE(m_window.args().value(QStringLiteral("catchUp")).toBool());

    later();
    // Dropping both films leaves Two, One: list order is kept, and the opened channel is not moved
    // to the front.
    ASSERT_TRUE(openItem(m_window.page(), env(), one, {film, two, film, one}));
    EXPECT_EQ(namesOf(m_window.args().value(QStringLiteral("queue"))), QStringList({"Two", "One"}));

    later();
    m_player = false;
    ASSERT_TRUE(openItem(m_window.page(), env(), two, {one, two}));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("WatchScreen"));
    // The watch page receives the same kind of list under another argument name.
    EXPECT_EQ(namesOf(m_window.args().value(QStringLiteral("channels"))), QStringList({"One", "Two"}));
    // The starting page plus three opens.
    EXPECT_EQ(m_window.depth(), 4);
}

// The player is available in this test, yet neither item goes to it: the kind decides, and no
// stream address is needed.
TEST_F(RoutingTest, FilmsAndSeriesOpenTheirPages)
{
    ASSERT_TRUE(openItem(m_window.page(), env(), bare(MediaKind::movie, QStringLiteral("7"), QStringLiteral("Film"))));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("DetailScreen"));
    later();
    ASSERT_TRUE(openItem(m_window.page(), env(), bare(MediaKind::series, QStringLiteral("8"), QStringLiteral("Show"))));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("SeriesScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("item")).value<MediaItemPtr>()->name, QStringLiteral("Show"));
}

// The gap is 700: a page opens at 1,000,000, calls at 1,000,699 are refused, and one at 1,000,700
// opens again.
TEST_F(RoutingTest, TwoCallsWithinTheGapOpenOnePage)
{
    const auto film = bare(MediaKind::movie, QStringLiteral("7"), QStringLiteral("Film"));
    EXPECT_TRUE(openItem(m_window.page(), env(), film));
    m_now += 699;
    EXPECT_FALSE(openItem(m_window.page(), env(), film));
    // A different function with a different item is refused as well, so both entry points share
    // one guard.
    EXPECT_FALSE(playMedia(m_window.page(), env(),
                           playable(MediaKind::movie, QStringLiteral("1"), QStringLiteral("Film")), std::nullopt));
    EXPECT_EQ(m_window.depth(), 2);
    // This is 700 after the page that opened but only 1 after the refused calls, so a refusal must
    // not restart the gap.
    m_now += 1;
    EXPECT_TRUE(openItem(m_window.page(), env(), film));
    EXPECT_EQ(m_window.depth(), 3);
}

TEST_F(RoutingTest, EpisodesPlayInTheirListsOrder)
{
    const auto series = bare(MediaKind::series, QStringLiteral("s"), QStringLiteral("Show"));
    QList<WatchEpisode> episodes;
    for (const char *name : {"E1", "E2", "E3"})
        episodes.append(
            {Episode{}, playable(MediaKind::movie, QStringLiteral("ep") + name, QString::fromLatin1(name))});

    // Starts in the middle of the list with a saved position; the page must still get the list
    // from E1 on.
    ASSERT_TRUE(playMedia(m_window.page(), env(), episodes[1].item, 42000, {}, episodes, series));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(namesOf(m_window.args().value(QStringLiteral("episodes"))), QStringList({"E1", "E2", "E3"}));
    EXPECT_EQ(m_window.args().value(QStringLiteral("at")).toLongLong(), 42000);

    later();
    ASSERT_TRUE(playMedia(m_window.page(), env(),
                          playable(MediaKind::movie, QStringLiteral("f"), QStringLiteral("Film")), std::nullopt));
    EXPECT_FALSE(m_window.args().value(QStringLiteral("episodes")).isValid()) << "a film has no episode list";

    later();
    m_player = false;
    ASSERT_TRUE(playMedia(m_window.page(), env(), episodes[0].item, std::nullopt, {}, episodes, series));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("WatchScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("series")).value<MediaItemPtr>(), series);
    // The watch page gets whole WatchEpisode records where the player got plain items, so namesOf
    // cannot read this list.
    EXPECT_EQ(m_window.args().value(QStringLiteral("episodes")).value<QList<WatchEpisode>>().size(), 3);
}

TEST_F(RoutingTest, CatchUpPlaysThePastProgrammeInThePlayer)
{
    MediaItem base;
    base.id = QStringLiteral("101");
    base.name = QStringLiteral("News");
    base.arch = 3;
    base.hdr = HeaderList{{QStringLiteral("Referer"), QStringLiteral("http://127.0.0.1/")}};
    // Passed without a move, because the headers in base are compared with the result further
    // down.
    const auto channel = makeItem(base);
    const Programme programme{QStringLiteral("Evening"),
                              QDateTime::fromString(QStringLiteral("2024-05-01T20:00:00.500Z"), Qt::ISODateWithMs),
                              QDateTime::fromString(QStringLiteral("2024-05-01T21:00:00Z"), Qt::ISODate), std::nullopt};
    m_player = false; // catch-up ignores the watch page
    ASSERT_TRUE(openCatchUp(m_window.page(), env(), channel, programme));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    const auto item = m_window.args().value(QStringLiteral("item")).value<MediaItemPtr>();
    ASSERT_TRUE(item);
    // Built from the channel id and the programme's start in milliseconds. The half second in the
    // start time shows up as the final 500, so it was not rounded off.
    EXPECT_EQ(item->id, QStringLiteral("catchup_101_1714593600500"));
    EXPECT_EQ(item->name, QStringLiteral("News: Evening"));
    EXPECT_EQ(item->kind, MediaKind::movie);
    EXPECT_EQ(item->hdr, base.hdr);
    // The channel's 3 is not copied: the recording is a plain film without catch-up of its own.
    EXPECT_EQ(item->arch, 0);
    EXPECT_EQ(m_window.args().value(QStringLiteral("title")).toString(), QStringLiteral("Evening"));
    EXPECT_TRUE(m_window.args().value(QStringLiteral("catchUp")).toBool());

    // From inside the player the next programme replaces it.
    later();
    // The last argument asks for replacement, so the depth stays at 2 where a normal open would
    // make it 3.
    ASSERT_TRUE(openCatchUp(m_window.top(), env(), channel, programme, true));
    EXPECT_EQ(m_window.depth(), 2);
}

// A refusal must leave a notice and add no page.
TEST_F(RoutingTest, NothingOpensForWhatCannotPlay)
{
    const auto silent = bare(MediaKind::live, QStringLiteral("5"), QStringLiteral("No address"));
    EXPECT_FALSE(openItem(m_window.page(), env(), silent, {silent}));
    EXPECT_EQ(m_window.notice(), QStringLiteral("This item has no stream address."));
    EXPECT_EQ(m_window.depth(), 1);

    // A playlist channel: the real state has no catch-up address for it.
    test::UiAppState ui;
    SettingsState settings(ui.prefsHandle(), ui.keysHandle());
    test::awaitTask(settings.init());
    ui.state().bindSettings(&settings);
    MediaItem listed;
    listed.id = QStringLiteral("9");
    listed.name = QStringLiteral("Playlist");
    listed.url = QStringLiteral("http://127.0.0.1:9/9.ts");
    // With this value the fixture's own environment would return an address, so the refusal has to
    // come from the real state.
    listed.arch = 7;
    // The guard also answers false, so without this step a false result could come from the gap
    // alone.
    later();
    EXPECT_FALSE(openCatchUp(m_window.page(), RouteEnv::of(&settings, &ui.state()), makeItem(listed),
                             Programme{QStringLiteral("Past"), QDateTime::currentDateTimeUtc().addSecs(-3600),
                                       QDateTime::currentDateTimeUtc(), std::nullopt}));
    EXPECT_EQ(m_window.notice(), QStringLiteral("This channel has no catch-up."));
    EXPECT_EQ(m_window.depth(), 1);
}
