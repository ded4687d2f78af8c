// The full-screen player's sheets and cards on the test display: the channel list over a playing
// channel, the catch-up picker and its choice, and the up-next card over an ending episode. With
// BRINTLE_SHOT_DIR set the frames are also saved there.
#include "active_theme.h"
#include "navigation/navigator.h"
#include "screens/player/player_screen.h"
#include "services/diagnostics/nav_guard.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "support/chapters_clip.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/test_provider.h"
#include "support/ui_app_state.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Finds the first visible item of that name, nearest to the root first. Null covers both a missing
// and a hidden item, so results that are used directly depend on an earlier wait or assertion.
QQuickItem *findItem(QQuickWindow &window, const QString &name)
{
    QList<QQuickItem *> pending = {window.contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name && item->isVisible())
            return item;
        pending += item->childItems();
    }
    return nullptr;
}

// Collects every visible item whose name begins with the prefix, which lets the tests count rows.
// The match is on the beginning alone: "channelRow1" would also find channelRow10 and
// channelRow11.
QList<QQuickItem *> findAll(QQuickWindow &window, const QString &prefix)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending = {window.contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName().startsWith(prefix) && item->isVisible())
            found.append(item);
        pending += item->childItems();
    }
    return found;
}

// Gathers the visible, non-empty texts of an item and everything below it, level by level. The
// tests look for whole entries, or join the list to search inside a text.
QStringList textsUnder(QQuickItem *item)
{
    QStringList texts;
    QList<QQuickItem *> pending = {item};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        // An item without a text property gives an invalid value here, so plain containers are
        // passed over while their children are still visited.
        const QVariant text = next->property("text");
        if (text.isValid() && next->isVisible() && !text.toString().isEmpty())
            texts.append(text.toString());
        pending += next->childItems();
    }
    return texts;
}

// The day before yesterday, 00:00 UTC, plus two and a half days: the guide of the provider
// (four days from the day before) holds programmes on both sides of it.
QDateTime guideNow()
{
    // The start is yesterday's date at 00:00 UTC. 60 hours and 17 minutes are 2 days, 12 hours and
    // 17 minutes, so the result is 12:17 UTC tomorrow, away from the edges of a four-day guide
    // that begins at that start.
    return QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0), Qt::UTC).addSecs(60 * 3600 + 17 * 60);
}

testprovider::ServerOptions guideProvider()
{
    testprovider::ServerOptions options;
    options.catalog = {40, 10, 4, 5};
    options.guideDays = 4;
    options.guideChannels = 10;
    return options;
}

// The provider and the state come first and the window last, so the window is destroyed before the
// playback, settings and state it points to. Tests open players with push() and ask topPlayer()
// again when a new player may have taken the old one's place.
class PlayerSheetsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ActiveTheme::instance()->setAnimationDuration(0);
        // A failed assertion in SetUp also keeps the test body from running, so no test goes on
        // without a provider.
        ASSERT_TRUE(m_provider.started());
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        // The playback gets the guide's moment as its wall clock, so which programme is "on now"
        // does not depend on the hour of the run. It is set before a player is opened.
        m_playback.setClocks({.wallMs = [] { return guideNow().toMSecsSinceEpoch(); }});
        // The guard keeps its state outside the fixture, so each test starts by resetting it.
        NavGuard::reset();
        // The catch-up picker asks the provider's address of a programme through the navigator.
        m_window.navigator().setRoute(RouteEnv::of(m_settings.get(), &m_ui.state()));
    }

    // The depth is what the stack should reach once the page is open: 2 for a player on the first
    // page. The result can be null, so the callers assert it.
    PlayerScreen *push(const PlayerPage &page, int depth = 2)
    {
        EXPECT_TRUE(m_window.navigator().openPlayer(page));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == depth; }, 5000));
        return topPlayer();
    }

    // Asks the window anew on each call. It gives null while there is no top page or its model is
    // not a player, which lets a wait call it during a change of pages.
    PlayerScreen *topPlayer()
    {
        QQuickItem *top = m_window.top();
        return top ? qobject_cast<PlayerScreen *>(top->property("model").value<QObject *>()) : nullptr;
    }

    QQuickItem *part(const QString &name) { return findItem(m_window.view(), name); }

    [[nodiscard]] QString streamUrl(int id) const
    {
        return m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/" + QString::number(id)
            + ".ts";
    }

    test::InProcessProvider m_provider{guideProvider()};
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    test::StackWindow m_window{{.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback}};
};

TEST_F(PlayerSheetsOnScreen, ChannelListOverAPlayingChannel)
{
    // The last live check found channel 5 offline.
    m_ui.prefsHandle()->setString(QStringLiteral("deadStreams"),
                                  QStringLiteral(R"({"TV":{"dead":["live:5"],"n":12}})"));
    QCoro::waitFor(m_ui.load(m_provider));
    const QStringList names = {"Canal 7",     "News One", "Sport Two", "Cinema 70", "Kids",     "Music",
                               "Documentary", "Weather",  "Comedy",    "Travel",    "Sport 17", "Late Show"};
    MediaList queue;
    for (int i = 0; i < names.size(); ++i) {
        MediaItem channel = *test::channel(QString::number(1 + i), names[i]);
        channel.url = streamUrl(1 + i);
        queue.push_back(makeItem(channel));
    }
    // The ids begin at 1 and the queue at 0, so "live:5" is queue[4], the channel shown as
    // channelRow4 below.
    ASSERT_TRUE(m_ui.state().views().isDead(*queue[4]));
    // Index 6 is the seventh channel, "Documentary", whose row must show the number 7.
    PlayerScreen *player = push({.item = queue[6], .queue = queue});
    ASSERT_TRUE(player);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->started(); }, 20000));

    // The live readouts tick every second under a focused button, which stays the same one.
    m_settings->set("controlsHideSecs", 0);
    player->showControls();
    const QPointer<QQuickItem> play = part(QStringLiteral("button_play"));
    ASSERT_TRUE(play);
    ASSERT_TRUE(m_window.focusReaches([&]() -> QQuickItem * { return play.data(); }))
        << "the shown controls' play button";
    // Two and a half seconds cover at least two of the one-second ticks.
    QTest::qWait(2500);
    ASSERT_TRUE(play) << "the ticks rebuilt the buttons";
    EXPECT_TRUE(play->hasActiveFocus());

    player->press(QStringLiteral("channels"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part(QStringLiteral("channelRow6")) != nullptr; }, 5000));
    QQuickItem *playing = part(QStringLiteral("channelRow6"));
    ASSERT_TRUE(m_window.focusReaches([&] { return playing; })) << "the playing row";
    // The list's start offset also counts 56 for each row, so a new row height has to be changed
    // in both places.
    EXPECT_EQ(playing->height(), 56);
    QQuickItem *hint = part(QStringLiteral("channelFilterHint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->property("text").toString(), "Channel name or number");
    EXPECT_TRUE(textsUnder(playing).contains("7"));
    EXPECT_TRUE(textsUnder(playing).contains("Documentary"));
    QQuickItem *offline = part(QStringLiteral("channelRow4"));
    ASSERT_TRUE(offline);
    EXPECT_TRUE(textsUnder(offline).contains("Offline at the last check"));
    // The prefix search finds every visible mark, so this proves that none of the other channels
    // on screen carries one.
    EXPECT_EQ(findAll(m_window.view(), QStringLiteral("offline")).size(), 1);
    EXPECT_TRUE(player->sheetOpen());
    // The condition accepts any frame, because the checks above have already shown that the rows
    // are there.
    const QImage image = test::grabWhen(m_window.view(), [](const QImage &) { return true; }, 2000);
    test::saveShot(image, QStringLiteral("player-channel-list"));

    // A choice closes the sheet and tunes.
    QMetaObject::invokeMethod(part(QStringLiteral("channelRow10")), "tap");
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->index() == 10; }, 5000));
    EXPECT_FALSE(player->sheetOpen());
}

TEST_F(PlayerSheetsOnScreen, CatchUpPickerPlaysTheChosenProgrammeInAPlayerOfItsOwn)
{
    QCoro::waitFor(m_ui.load(m_provider));
    // The guide is loaded before the loop below, which asks for the programmes of each channel.
    QCoro::waitFor(m_ui.state().loadGuide());
    MediaItemPtr guided;
    MediaItemPtr unguided;
    // Picks the first archived channel with programmes and the first without. The items are copied
    // so that their archive length can be set to 2 days without touching the shared list.
    for (const MediaItemPtr &item : *m_ui.state().views().shown()->live) {
        if (item->arch <= 0)
            continue;
        const ProgrammeListPtr programmes = m_ui.state().programmesFor(*item);
        const bool inGuide = programmes && !programmes->empty();
        MediaItem copy = *item;
        copy.arch = 2;
        if (inGuide && !guided)
            guided = makeItem(copy);
        if (!inGuide && !unguided)
            unguided = makeItem(copy);
    }
    ASSERT_TRUE(guided && unguided);

    PlayerScreen *player = push({.item = unguided});
    ASSERT_TRUE(player);
    player->press(QStringLiteral("catchUp"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part(QStringLiteral("sheetRow0")) != nullptr; }, 10000));
    EXPECT_TRUE(textsUnder(part(QStringLiteral("sheetRow0"))).contains("No past programmes in the guide yet"));
    // The notice is itself a row of the sheet, so an empty guide gives exactly one row.
    EXPECT_EQ(findAll(m_window.view(), QStringLiteral("sheetRow")).size(), 1);
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->sheetOpen(); }, 5000));
    QMetaObject::invokeMethod(m_window.top(), "leave");
    // The stack must be back at 1 first, otherwise the next push() could take the old player's
    // depth of 2 for its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 1; }, 5000)) << "leave the player";
    NavGuard::reset();

    player = push({.item = guided});
    ASSERT_TRUE(player);
    player->press(QStringLiteral("catchUp"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part(QStringLiteral("sheetRow0")) != nullptr; }, 10000));
    const int rows = static_cast<int>(findAll(m_window.view(), QStringLiteral("sheetRow")).size());
    EXPECT_GT(rows, 1);
    // The picker lists at most 40 programmes.
    EXPECT_LE(rows, 40);
    const QStringList first = textsUnder(part(QStringLiteral("sheetRow0")));
    EXPECT_TRUE(first.join('|').contains("  ·  on now, from the start")) << first.join('|').toStdString();
    // Row 0 is the programme still running, so row 1 is the newest one before it and is the one
    // chosen below.
    EXPECT_FALSE(textsUnder(part(QStringLiteral("sheetRow1"))).join('|').contains("on now"));

    // Clearing the log means that a timeshift request found later was caused by the choice.
    m_provider.server().clearRequests();
    QMetaObject::invokeMethod(part(QStringLiteral("sheetRow1")), "tap");
    // The old player may be gone by now, so its pointer is only compared and never followed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            PlayerScreen *top = topPlayer();
            return top && top != player;
        },
        10000));
    // The depth is still 2, so leaving the catch-up player would lead to the first page and not
    // back to the live channel.
    EXPECT_EQ(m_window.depth(), 2) << "the catch-up player replaced the live one";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &request : m_provider.server().requests())
                if (request.path.starts_with("/timeshift/"))
                    return true;
            return false;
        },
        10000))
        << "the timeshift address plays";
    EXPECT_FALSE(topPlayer()->live());
}

// A two-minute clip at two frames a second with its last 20 s marked as the credits.
class CreditsClip
{
public:
    CreditsClip()
    {
        // A constructor cannot use ASSERT, so the result is kept for the test to check through
        // ok(). The chapter times are in milliseconds: the credits run from 100000 to 120000.
        m_ok = test::makeChapteredClip(m_dir.path(), QStringLiteral("credits.mp4"),
                                       QStringLiteral("testsrc=size=640x360:rate=2:duration=120"),
                                       {{"Story", 0, 100000}, {"Credits", 100000, 120000}});
        m_server.routes().set_mount_point("/clips", m_dir.path().toStdString());
        m_server.listen();
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString url() const { return m_server.url(QStringLiteral("/clips/credits.mp4")); }

private:
    // The folder is declared before the server, so the server is destroyed first and does not
    // outlive the files it serves.
    QTemporaryDir m_dir;
    bool m_ok = false;
    test::HttpTestServer m_server;
};

TEST_F(PlayerSheetsOnScreen, UpNextCardOverAnEndingEpisode)
{
    CreditsClip clip;
    ASSERT_TRUE(clip.ok());
    PlaybackTimings timings;
    timings.session.chapterWaits = {300ms, 700ms, 1500ms};
    timings.session.countdownTick = 60s; // the card holds still for the picture
    // The timings are set before the player is opened, so its session starts with them.
    m_playback.setTimings(timings);
    QList<WatchEpisode> episodes;
    // All three episodes share one clip, so only their titles tell which of them is playing.
    for (int i = 1; i <= 3; ++i) {
        MediaItem item = *test::film(QStringLiteral("ep%1").arg(i), QStringLiteral("The Lighthouse, part %1").arg(i));
        item.url = clip.url();
        episodes.append({Episode{}, makeItem(item)});
    }
    MediaList items;
    for (const auto &entry : episodes)
        items.push_back(entry.item);
    // 98000 ms is two seconds before the credits chapter, so the card is due soon after the start.
    PlayerScreen *player = push({.item = episodes[0].item, .episodes = items, .atMs = 98000});
    ASSERT_TRUE(player);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->skips()->upNextShown(); }, 20000));
    player->hideControls();
    QQuickItem *card = part(QStringLiteral("upNextCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 340);
    // The card keeps 24 from the right and bottom edges. In a window 1280 wide its left edge would
    // be at 1280 - 24 - 340 = 916.
    EXPECT_EQ(card->x() + card->width(), m_window.view().contentItem()->width() - 24);
    EXPECT_EQ(card->y() + card->height(), m_window.view().contentItem()->height() - 24);
    const QStringList texts = textsUnder(card);
    // The countdown still reads 10 because its first tick is a minute away.
    EXPECT_TRUE(texts.contains("UP NEXT  ·  10")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("The Lighthouse, part 2"));
    EXPECT_TRUE(texts.contains("Play now"));
    EXPECT_TRUE(texts.contains("Cancel"));
    QQuickItem *playNow = part(QStringLiteral("playNow"));
    ASSERT_TRUE(playNow);
    // Return goes to the focused item, so the focus is awaited before the key is sent.
    ASSERT_TRUE(m_window.focusReaches([&] { return playNow; })) << "Play now takes the focus";
    EXPECT_EQ(part(QStringLiteral("upNextHeading"))->property("color").value<QColor>(), QColor("#FFB02E"));
    const QImage image = test::grabWhen(m_window.view(), [](const QImage &) { return true; }, 2000);
    test::saveShot(image, QStringLiteral("player-up-next"));

    // OK on the focused button plays the next episode now.
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->title() == "The Lighthouse, part 2"; }, 5000));
    // The card belongs to the episode that was ending and must be gone once the next one has the
    // title.
    EXPECT_FALSE(player->skips()->upNextShown());
}

} // namespace
