/*
 * Drives the navigator against a real page stack and checks which page opens, with which arguments
 * and at what depth. The fixture replaces the clock behind the debounce and supplies the routing
 * choices, so tests switch between player and watch page with a flag and step time by hand.
 * Opening calls that follow one another through the debounce need later() in between, or the
 * second is refused. Refusals are checked by the return value together with an unchanged depth or
 * a notice.
 */
#include "navigation/navigator.h"

#include "controls/popup_layer.h"
#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <QMetaEnum>
#include <QQmlComponent>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Turns a list argument into names for easy comparison. An argument that is missing gives an empty
// list, but every entry must hold a non-null MediaItemPtr, since it is dereferenced unchecked.
QStringList namesOf(const QVariant &list)
{
    QStringList names;
    for (const QVariant &entry : list.toList())
        names << entry.value<MediaItemPtr>()->name;
    return names;
}

// Gives the item a stream address that ends in its id, so a test can tell from the url argument
// which item was opened.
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

// An item without a stream address: enough to open a film or series page, but not to play a live
// channel.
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
        // The guard's clock is set through a static call and captures this fixture, so TearDown
        // has to reset it before the fixture is gone.
        NavGuard::setClock([this] { return m_now; });
        m_window.navigator().setRoute(env());
    }
    void TearDown() override { NavGuard::reset(); }

    RouteEnv env()
    {
        // The flag is read at each call and not copied here, so a test can flip m_player after
        // SetUp and the next opening follows it.
        return {[this] { return m_player; },
                [](const MediaItem &channel, const Programme &) -> std::optional<QString> {
                    // Stands in for the catch-up lookup: a channel with archive 0 has no address,
                    // any other gets one built from its id.
                    if (channel.arch == 0)
                        return std::nullopt;
                    return QStringLiteral("http://127.0.0.1:9/timeshift/") + channel.id;
                }};
    }
    // Far enough apart that the debounce lets every step through.
    void later() { m_now += 1000; }

    Navigator &navigator() { return m_window.navigator(); }

    qint64 m_now = 1'000'000;
    bool m_player = true;
    // As the last member it is destroyed first, while m_player, which its route callbacks read,
    // still exists.
    test::StackWindow m_window;
};

} // namespace

TEST_F(RoutingTest, LiveChannelsTakeTheChannelsOfTheirQueue)
{
    const auto one = playable(MediaKind::live, QStringLiteral("1"), QStringLiteral("One"));
    const auto two = playable(MediaKind::live, QStringLiteral("2"), QStringLiteral("Two"));
    const auto film = playable(MediaKind::movie, QStringLiteral("3"), QStringLiteral("Film"));

    ASSERT_TRUE(navigator().openItem(one, {one}));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("title")).toString(), QStringLiteral("One"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("url")).toString(), QStringLiteral("http://127.0.0.1:9/1"));
    EXPECT_FALSE(m_window.args().value(QStringLiteral("queue")).isValid()) << "one channel: nothing to zap";
    EXPECT_FALSE(m_window.args().value(QStringLiteral("catchUp")).toBool());

    later();
    // The queue keeps only live channels, in the order given, and does not move the opened one to
    // the front: film, two, film, one becomes Two, One.
    ASSERT_TRUE(navigator().openItem(one, {film, two, film, one}));
    EXPECT_EQ(namesOf(m_window.args().value(QStringLiteral("queue"))), QStringList({"Two", "One"}));

    later();
    m_player = false;
    ASSERT_TRUE(navigator().openItem(two, {one, two}));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("WatchScreen"));
    EXPECT_EQ(namesOf(m_window.args().value(QStringLiteral("channels"))), QStringList({"One", "Two"}));
    // The first screen plus three opened pages. Opening another channel stacks a new page and does
    // not replace the one on top.
    EXPECT_EQ(m_window.depth(), 4);
}

TEST_F(RoutingTest, FilmsAndSeriesOpenTheirPages)
{
    ASSERT_TRUE(navigator().openItem(bare(MediaKind::movie, QStringLiteral("7"), QStringLiteral("Film"))));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("DetailScreen"));
    later();
    ASSERT_TRUE(navigator().openItem(bare(MediaKind::series, QStringLiteral("8"), QStringLiteral("Show"))));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("SeriesScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("item")).value<MediaItemPtr>()->name, QStringLiteral("Show"));
}

TEST_F(RoutingTest, TwoCallsWithinTheGapOpenOnePage)
{
    const auto film = bare(MediaKind::movie, QStringLiteral("7"), QStringLiteral("Film"));
    EXPECT_TRUE(navigator().openItem(film));
    // The gap is 700: a call after 699 is refused and one after 700 passes. It is shared by
    // openItem and play, and it counts from the last accepted call, because the two refused calls
    // at 699 do not hold back the one at 700.
    m_now += 699;
    EXPECT_FALSE(navigator().openItem(film));
    EXPECT_FALSE(
        navigator().play(playable(MediaKind::movie, QStringLiteral("1"), QStringLiteral("Film")), std::nullopt));
    EXPECT_EQ(m_window.depth(), 2);
    m_now += 1;
    EXPECT_TRUE(navigator().openItem(film));
    EXPECT_EQ(m_window.depth(), 3);
}

TEST_F(RoutingTest, EpisodesPlayInTheirListsOrder)
{
    const auto series = bare(MediaKind::series, QStringLiteral("s"), QStringLiteral("Show"));
    QList<WatchEpisode> episodes;
    for (const char *name : {"E1", "E2", "E3"})
        episodes.append(
            {Episode{}, playable(MediaKind::movie, QStringLiteral("ep") + name, QString::fromLatin1(name))});

    // Starts in the middle of the list, yet the player must receive all three episodes in order,
    // not just those from E2 on.
    ASSERT_TRUE(navigator().play(episodes[1].item, 42000, {}, episodes, series));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(namesOf(m_window.args().value(QStringLiteral("episodes"))), QStringList({"E1", "E2", "E3"}));
    EXPECT_EQ(m_window.args().value(QStringLiteral("at")).toLongLong(), 42000);

    later();
    ASSERT_TRUE(
        navigator().play(playable(MediaKind::movie, QStringLiteral("f"), QStringLiteral("Film")), std::nullopt));
    EXPECT_FALSE(m_window.args().value(QStringLiteral("episodes")).isValid()) << "a film has no episode list";

    later();
    m_player = false;
    ASSERT_TRUE(navigator().play(episodes[0].item, std::nullopt, {}, episodes, series));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("WatchScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("series")).value<MediaItemPtr>(), series);
    // The two pages get different types under the same argument name: the watch page takes the
    // WatchEpisode list itself, while the player's list was read above as plain media items.
    EXPECT_EQ(m_window.args().value(QStringLiteral("episodes")).value<QList<WatchEpisode>>().size(), 3);
}

TEST_F(RoutingTest, CatchUpPlaysThePastProgrammeInThePlayer)
{
    MediaItem base;
    base.id = QStringLiteral("101");
    base.name = QStringLiteral("News");
    base.arch = 3;
    base.hdr = HeaderList{{QStringLiteral("Referer"), QStringLiteral("http://127.0.0.1/")}};
    const auto channel = makeItem(base);
    // The start carries half a second on purpose of the id check below, where the milliseconds
    // must survive.
    const Programme programme{QStringLiteral("Evening"),
                              QDateTime::fromString(QStringLiteral("2024-05-01T20:00:00.500Z"), Qt::ISODateWithMs),
                              QDateTime::fromString(QStringLiteral("2024-05-01T21:00:00Z"), Qt::ISODate), std::nullopt};
    m_player = false; // catch-up ignores the watch page
    ASSERT_TRUE(navigator().openCatchUp(channel, programme));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    const auto item = m_window.args().value(QStringLiteral("item")).value<MediaItemPtr>();
    ASSERT_TRUE(item);
    // The id is built from the channel id and the start in milliseconds since the epoch:
    // 20:00:00.500 UTC gives 1714593600500. Dropping the fraction would end it in 000.
    EXPECT_EQ(item->id, QStringLiteral("catchup_101_1714593600500"));
    EXPECT_EQ(item->name, QStringLiteral("News: Evening"));
    // The recording is a new item, not the channel: it counts as a movie, has no archive of its
    // own, and takes over the channel's headers for its requests.
    EXPECT_EQ(item->kind, MediaKind::movie);
    EXPECT_EQ(item->hdr, base.hdr);
    EXPECT_EQ(item->arch, 0);
    EXPECT_EQ(m_window.args().value(QStringLiteral("title")).toString(), QStringLiteral("Evening"));
    EXPECT_TRUE(m_window.args().value(QStringLiteral("catchUp")).toBool());

    // From inside the player the next programme replaces it.
    later();
    // The last argument asks for replacement, so the depth stays at 2 where a normal opening would
    // make it 3.
    ASSERT_TRUE(navigator().openCatchUp(channel, programme, true));
    EXPECT_EQ(m_window.depth(), 2);
}

TEST_F(RoutingTest, ThePlayerTakesOverARunningSessionByItsId)
{
    // The watch page and the mini player hand their session on: the player adopts it and must not
    // open the item's address a second time.
    const auto channel = playable(MediaKind::live, QStringLiteral("7"), QStringLiteral("Seven"));
    m_player = false; // the player, whatever the settings say
    ASSERT_TRUE(navigator().openPlayer({.item = channel, .title = QStringLiteral("Seven live"), .session = 4}));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("session")).toInt(), 4);
    EXPECT_EQ(m_window.args().value(QStringLiteral("title")).toString(), QStringLiteral("Seven live"));
    EXPECT_EQ(m_window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), channel);
    // The channel does have an address, so the missing argument shows that it was held back
    // because a session was given.
    EXPECT_FALSE(m_window.args().contains(QStringLiteral("url")));

    // Neither an item nor a session: nothing to show.
    EXPECT_FALSE(navigator().openPlayer({}));
    EXPECT_EQ(m_window.depth(), 2);
}

TEST_F(RoutingTest, NothingOpensForWhatCannotPlay)
{
    const auto silent = bare(MediaKind::live, QStringLiteral("5"), QStringLiteral("No address"));
    EXPECT_FALSE(navigator().openItem(silent, {silent}));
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
    // An archive of 7 alone is not enough: the address lookup decides, and it finds none for this
    // channel.
    listed.arch = 7;
    // Moves past the gap so that the refusal below cannot come from the debounce.
    later();
    navigator().setRoute(RouteEnv::of(&settings, &ui.state()));
    EXPECT_FALSE(
        navigator().openCatchUp(makeItem(listed),
                                Programme{QStringLiteral("Past"), QDateTime::currentDateTimeUtc().addSecs(-3600),
                                          QDateTime::currentDateTimeUtc(), std::nullopt}));
    EXPECT_EQ(m_window.notice(), QStringLiteral("This channel has no catch-up."));
    EXPECT_EQ(m_window.depth(), 1);
}

TEST_F(RoutingTest, EveryPageAndEveryPopupHasAView)
{
    // The page stack's table and the popup table are QML: a kind left out of either would only
    // fail when someone opened it.
    const QMetaEnum pages = QMetaEnum::fromType<Navigator::Page>();
    for (int i = 0; i < pages.keyCount(); ++i)
        EXPECT_TRUE(navigator().hasView(static_cast<Navigator::Page>(pages.value(i)))) << pages.key(i);
    const QMetaEnum popups = QMetaEnum::fromType<Popup::Kind>();
    for (int i = 0; i < popups.keyCount(); ++i) {
        QQmlComponent *view = popupView(*m_window.view().engine(), static_cast<Popup::Kind>(popups.value(i)));
        ASSERT_TRUE(view) << popups.key(i);
        // A component that failed to compile still exists as an object, so a non-null pointer is
        // not enough; the error text is printed with the popup's key.
        EXPECT_TRUE(view->isReady()) << popups.key(i) << view->errorString().toStdString();
    }

    // What is not in the table opens nothing.
    EXPECT_FALSE(navigator().hasView(static_cast<Navigator::Page>(pages.keyCount() + 7)));
    EXPECT_FALSE(navigator().push(static_cast<Navigator::Page>(pages.keyCount() + 7), {}));
    EXPECT_EQ(m_window.depth(), 1);
}

TEST_F(RoutingTest, DetailsOpenByKindAndBackClosesThem)
{
    const auto channel = playable(MediaKind::live, QStringLiteral("1"), QStringLiteral("One"));
    ASSERT_TRUE(navigator().openDetails(channel));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("ChannelDetailsScreen"));
    later();
    ASSERT_TRUE(navigator().openDetails(bare(MediaKind::series, QStringLiteral("8"), QStringLiteral("Show"))));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("SeriesScreen"));
    // Called without later() and still expected to succeed, so this page is not held back by the
    // gap after openDetails.
    ASSERT_TRUE(navigator().openDiscover());
    EXPECT_EQ(m_window.topPage(), QStringLiteral("DiscoverScreen"));
    EXPECT_EQ(m_window.depth(), 4);

    EXPECT_TRUE(navigator().back());
    // back() returns before the page is gone, so the depth is polled while events run, for up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_window.depth() == 3; }, 5000));
    EXPECT_EQ(m_window.topPage(), QStringLiteral("SeriesScreen"));
    // Two calls in a row, without waiting for the first page to leave, must close two pages: depth
    // 3 goes to 1.
    EXPECT_TRUE(navigator().back());
    EXPECT_TRUE(navigator().back());
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_window.depth() == 1; }, 5000));
    EXPECT_FALSE(navigator().back()) << "the first screen stays";
}
