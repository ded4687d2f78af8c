// The watch page's controls over the real page and real libmpv (no picture) with the test
// provider on 127.0.0.1: the key table for channels and films, the bar's hiding, mute, seeking
// within the stream and the quality menu.
#include "screens/watch/watch_screen.h"

#include "services/diagnostics/nav_guard.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// A control on the page that takes the keys left to it.
class KeyChip : public QQuickItem
{
public:
    // Presses in the order they arrived, so a test can check which keys came through as well as
    // how many.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        // An accepted key press stops here and does not travel on to the parent item.
        event->accept();
    }
};

// The tests keep their pages in locals, so each page is gone before TearDown drops the Playback it
// was opened with. The view is a fixture member for the same reason: a page holds its address.
class WatchControlsTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        PlaybackOptions options;
        // A minute is longer than any single wait in these tests (20 s at most), so the stall and
        // tick timers stay out of the way of what a test triggers itself.
        options.timings.session.stall = 60s;
        options.timings.watch.tick = 60s;
        options.timings.watch.zap = 60s; // steps stay pending: the notice tells where they would go
        options.timings.watch.toast = 30s;
        // One second of the controlsHideSecs setting lasts 20 ms here: a setting of 5 hides the
        // bar after 100 ms.
        options.timings.watch.hideSecond = 20ms;
        m_playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), options);
        // Waited for, because openChannels reads the live list straight away.
        test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
    }

    void TearDown() override
    {
        m_playback.reset();
        NavGuard::reset();
    }

    std::unique_ptr<WatchScreen> open(WatchParams params)
    {
        auto screen = std::make_unique<WatchScreen>();
        // A view without a window: enough for the page to lend its engine (which then comes back).
        screen->setView(&m_view);
        screen->open(std::move(params), m_playback.get());
        // The caller owns the page, while the Playback stays with the fixture and is only lent as
        // a plain pointer.
        return screen;
    }

    // Takes the first channels that have an address, up to count, and opens the one at the
    // zero-based place at. With (3, 1) the second of three plays, which leaves one step in either
    // direction. The place must be lower than the number of channels found, as the list is indexed
    // without a check.
    std::unique_ptr<WatchScreen> openChannels(int count, int at)
    {
        MediaList list;
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (item->url && static_cast<int>(list.size()) < count)
                list.push_back(item);
        WatchParams params;
        params.item = list[static_cast<size_t>(at)];
        params.channels = list;
        return open(std::move(params));
    }

    // The name doubles as the path under /media/ on the provider, and its first three letters make
    // the id: "long.mp4" becomes "9lon", "clip.mp4" becomes "9cli". Without a value for at, no
    // start position is passed on.
    std::unique_ptr<WatchScreen> openMedia(const QString &name, MediaKind kind = MediaKind::movie,
                                           std::optional<std::chrono::milliseconds> at = {})
    {
        WatchParams params;
        params.item = makeItem(
            {.id = "9" + name.left(3), .name = name, .kind = kind, .url = m_provider.baseUrl() + "/media/" + name});
        params.at = at;
        return open(std::move(params));
    }

    // Runs the event loop until the page has both started and is playing. It gives false after 20
    // s, so callers assert on it before they go on.
    static bool playing(WatchScreen &screen)
    {
        return QTest::qWaitFor([&] { return screen.started() && screen.playing(); }, 20000);
    }

    // Asks the engine itself and waits for the answer, so a test can tell the real level from the
    // one the page reports.
    static double readVolume(WatchScreen &screen)
    {
        return test::awaitFuture(screen.engine()->getProperty("volume")).toDouble();
    }

    QQuickItem m_view;
    std::unique_ptr<Playback> m_playback;
};

// The rows run in order on one page and build on each other: K undoes Space, the second M undoes
// the first, and Down counts from where Up would have gone. F must come last, because the page has
// lent its engine after it.
TEST_F(WatchControlsTest, KeysActByWhatPlaysAndPassTheRestOn)
{
    using Check = std::function<bool(WatchScreen &)>;
    // Each of these helpers returns a check with the expected value stored in it. It is run later
    // and repeatedly against the page, since the engine answers a key only after some time.
    const auto paused = [](bool on) { return Check([on](WatchScreen &s) { return s.engine()->paused() == on; }); };
    const auto toastFrom = [](const char *start) {
        return Check([start](WatchScreen &s) { return s.toast().startsWith(QString::fromUtf8(start)); });
    };
    // The film plays on after a seek, so the position is compared with room to spare: near(20)
    // accepts anything between 18.5 and 21.5 s.
    const auto near = [](double seconds) {
        return Check([seconds](WatchScreen &s) { return std::abs(s.engine()->position() - seconds) < 1.5; });
    };
    const auto volume = [](double level) { return Check([level](WatchScreen &s) { return s.volume() == level; }); };
    const Check lent = [](WatchScreen &s) { return s.handedOff(); };
    const struct Row {
        const char *what;
        int key;
        bool handled;
        Check effect; // none: nothing to see
    } liveRows[] =
        {
            {"Space pauses", Qt::Key_Space, true, paused(true)},
            {"K plays", Qt::Key_K, true, paused(false)},
            {"Up steps back", Qt::Key_Up, true, toastFrom("1 · ")},
            {"Down steps on", Qt::Key_Down, true, toastFrom("2 · ")},
            {"Left passes on", Qt::Key_Left, false, {}},
            {"Right passes on", Qt::Key_Right, false, {}},
            {"M mutes", Qt::Key_M, true, volume(0)},
            {"M unmutes", Qt::Key_M, true, volume(100)},
            {"A passes on", Qt::Key_A, false, {}},
            {"F lends the engine", Qt::Key_F, true, lent},
        },
      filmRows[] = {
          {"Space pauses", Qt::Key_Space, true, paused(true)},
          {"K plays", Qt::Key_K, true, paused(false)},
          {"Up passes on", Qt::Key_Up, false, {}},
          {"Down passes on", Qt::Key_Down, false, {}},
          {"Left seeks back", Qt::Key_Left, true, near(20)},
          {"Right seeks on", Qt::Key_Right, true, near(30)},
          {"M mutes", Qt::Key_M, true, volume(0)},
          {"M unmutes", Qt::Key_M, true, volume(100)},
          {"A passes on", Qt::Key_A, false, {}},
          {"F lends the engine", Qt::Key_F, true, lent},
      };
    // The shortest wait that still hides the bar, 20 ms here, as each row has to wait for it.
    m_settings->set("controlsHideSecs", 1);
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "film");
        NavGuard::reset();
        // The film starts at 30 s so that a step of 10 s back lands on 20 and the step forward on
        // 30 again, well clear of both ends.
        auto screen = live ? openChannels(3, 1) : openMedia("long.mp4", MediaKind::movie, 30s);
        ASSERT_TRUE(playing(*screen));
        if (!live) {
            // Playback can begin before the start position is reached, and a seek sent earlier
            // would count from the wrong place.
            ASSERT_TRUE(QTest::qWaitFor([&] { return near(30)(*screen); }, 10000));
        }
        // The spans let one loop walk either table.
        for (const Row &row : live ? std::span<const Row>(liveRows) : std::span<const Row>(filmRows)) {
            SCOPED_TRACE(row.what);
            // Start from a hidden bar, so a key that shows it can be told from one that does not.
            if (screen->playing()) {
                screen->scheduleHide();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controlsVisible(); }, 5000));
            }
            // A paused page is not made to hide its bar, so the K row begins with the bar that
            // Space brought up. The state is therefore read here and not taken to be hidden.
            const bool before = screen->controlsVisible();
            EXPECT_EQ(screen->onKey(row.key), row.handled);
            // A handled key must show the bar, and a key passed on must leave it as it was. Left
            // on a channel starts with a hidden bar, so false is expected; on a film the same key
            // seeks and true is expected.
            EXPECT_EQ(screen->controlsVisible(), row.handled || before);
            if (row.effect) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return row.effect(*screen); }, 10000));
            }
        }
    }
}

TEST_F(WatchControlsTest, BarHidesAfterTheSetTimeOnlyWhilePlayingAndNotDragged)
{
    m_settings->set("controlsHideSecs", 0);
    auto screen = openMedia("long.mp4");
    ASSERT_TRUE(playing(*screen));
    screen->showControls();
    EXPECT_FALSE(screen->hideArmed()) << "0: the bar never hides by itself";
    // Twice the 100 ms used further down, so a timer running in spite of the setting would have
    // time to fire.
    QTest::qWait(200);
    EXPECT_TRUE(screen->controlsVisible());

    // The new value counts from the next showControls, which starts the wait.
    m_settings->set("controlsHideSecs", 5); // 5 x 20 ms here
    // Started before the interaction, so it never measures less than the hide timer ran; such a
    // timer may fire up to 5 % early, and whole milliseconds round down.
    QElapsedTimer since;
    since.start();
    screen->showControls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controlsVisible(); }, 5000));
    // 100 ms less 5 % is 95, and one more for the rounding down gives 94.
    EXPECT_GE(since.elapsed(), 94) << "not before the set time after the last interaction";
    EXPECT_FALSE(screen->barShown());

    // Paused: the bar is drawn but not usable until the pointer moves; then it stays.
    screen->togglePlay();
    // The page learns of the pause from the engine, so the bar is only looked at once that has
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->playing(); }, 5000));
    EXPECT_TRUE(screen->barShown());
    EXPECT_FALSE(screen->controlsVisible());
    screen->showControls();
    EXPECT_TRUE(screen->controlsVisible());
    // Three times the hide time, enough for a wait that was wrongly started to run out.
    QTest::qWait(300);
    EXPECT_TRUE(screen->controlsVisible()) << "never hides while paused";

    // Dragging the seek bar keeps it; finishing the drag seeks and starts the wait again.
    screen->togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->playing(); }, 5000));
    screen->showControls();
    // The drag value is a fraction of the whole length: 0.5 is the middle.
    screen->setDrag(0.5);
    EXPECT_EQ(screen->dragValue(), 0.5);
    QTest::qWait(300);
    EXPECT_TRUE(screen->controlsVisible()) << "never hides while dragged";
    screen->endDrag(0.5);
    EXPECT_FALSE(screen->dragging());
    // Read straight after the release, before the engine can have moved, so it is the page that
    // has to hold the bar at the target.
    EXPECT_NEAR(screen->positionMs(), screen->durationMs() / 2, 1.0) << "the bar stands where it was let go";
    // The film lasts about 90 s, so half of it is 45.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->engine()->position() - 45) < 1.5; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->controlsVisible(); }, 5000));
}

TEST_F(WatchControlsTest, MuteRemembersTheEnginesVolume)
{
    auto screen = openMedia("long.mp4");
    ASSERT_TRUE(playing(*screen));
    screen->engine()->setVolume(40);
    // The level is set on the engine and not through the page. Muting before the page has seen 40
    // would leave it with another level to remember.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->volume() == 40; }, 5000));
    screen->toggleMute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->volume() == 0; }, 5000));
    EXPECT_EQ(readVolume(*screen), 0.0);
    screen->toggleMute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->volume() == 40; }, 5000));
    EXPECT_EQ(readVolume(*screen), 40.0);

    // Silent before any mute on this page: unmuting goes to full volume.
    auto other = openMedia("clip.mp4");
    ASSERT_TRUE(playing(*other));
    other->engine()->setVolume(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->volume() == 0; }, 5000));
    other->toggleMute();
    // The level remembered by the first page must not leak into this one: 100 is expected, not 40.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->volume() == 100; }, 5000));
    EXPECT_EQ(readVolume(*other), 100.0);
}

TEST_F(WatchControlsTest, SeeksStayWithinTheStream)
{
    auto screen = openMedia("long.mp4", MediaKind::movie, 4s);
    ASSERT_TRUE(playing(*screen));
    // Without this wait the check for a position below 0.5 could pass on the film's very
    // beginning, before any seek.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->engine()->position() - 4) < 1; }, 10000));
    // 4 s less 10 would be -6, which has to end at 0.
    screen->seekBy(-10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() < 0.5; }, 10000)) << "0:04 back 10 s";
    // The length is known only some time after the start, and the target below is built from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->durationMs() > 0; }, 10000));
    const double end = screen->durationMs() / 1000;
    // From the beginning of a 90 s film this asks for 150 s.
    screen->seekBy(end + 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->engine()->position() - end) < 1; }, 10000))
        << "past the end goes to the end";

    // Without a player nothing moves and nothing breaks.
    screen->close();
    screen->seekBy(10);
    screen->toggleMute();
    EXPECT_FALSE(screen->onKey(Qt::Key_Space)) << "a closed page passes keys on";
}

TEST_F(WatchControlsTest, QualityMenuOffersEachPictureHeightAndMovesItsCheck)
{
    auto single = openMedia("clip.mp4");
    ASSERT_TRUE(playing(*single));
    EXPECT_TRUE(single->qualityRows().isEmpty()) << "one rendition: no menu";
    single->close();

    // The provider's master playlist: 320x180 and 640x360.
    auto screen = openMedia("master.m3u8", MediaKind::live);
    ASSERT_TRUE(playing(*screen));
    // Auto and the two heights make three rows. They are filled in after playback has begun, hence
    // the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->qualityRows().size() == 3; }, 10000));
    // Puts the menu into one string with a star after each checked row, so that labels, order and
    // check are compared together.
    const auto rows = [&] {
        QStringList labels;
        for (const QVariant &row : screen->qualityRows()) {
            const QVariantMap entry = row.toMap();
            labels << entry.value("label").toString() + (entry.value("checked").toBool() ? "*" : "");
        }
        return labels.join(' ');
    };
    const auto engineValue = [&](const char *name) {
        return test::awaitFuture(screen->engine()->getProperty(QString::fromLatin1(name))).toString();
    };
    // The rows and the qualities share their order: 0 is Auto, then the taller picture comes
    // first, so 1 is 360p and 2 is 180p.
    const QString big = screen->qualities()[1].track->id;
    const QString small = screen->qualities()[2].track->id;
    EXPECT_EQ(rows(), "Auto* 360p 180p") << "the engine chooses at first";
    EXPECT_EQ(engineValue("vid"), big) << "and took the bigger picture";

    // The setting and the track in use are kept apart because they differ for Auto: the setting
    // reads "auto" while the big track plays. The small picture is chosen first, since the big one
    // is already playing and choosing it would not show a change of track.
    const struct {
        int row;
        QString option;  // the engine's video track setting, read back
        QString playing; // the track the engine plays
        const char *rows;
    } choices[] = {
        {2, small, small, "Auto 360p 180p*"},
        {1, big, big, "Auto 360p* 180p"},
        {0, QStringLiteral("auto"), big, "Auto* 360p 180p"},
    };
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.rows);
        screen->chooseQuality(choice.row);
        // Setting, track and check mark may change at different moments, so each gets its own
        // wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return engineValue("options/vid") == choice.option; }, 10000))
            << engineValue("options/vid").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return engineValue("vid") == choice.playing; }, 10000))
            << engineValue("vid").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == QString::fromUtf8(choice.rows); }, 10000))
            << rows().toStdString();
    }
    // Valid rows are 0 to 2, and the last choice above left the check on Auto.
    screen->chooseQuality(7);
    EXPECT_EQ(rows(), "Auto* 360p 180p") << "a row that is not there changes nothing";
}

TEST_F(WatchControlsTest, PageTakesItsKeysBeforeTheFocusedControl)
{
    QQuickWindow window;
    m_view.setParentItem(window.contentItem());
    KeyChip chip;
    chip.setParentItem(&m_view);
    chip.forceActiveFocus();
    // Without the focus the chip would get no keys at all, and its empty list below would prove
    // nothing.
    ASSERT_EQ(window.activeFocusItem(), &chip);
    {
        // The inner block ends the page while the window, the view and the chip still exist.
        auto screen = openChannels(3, 1);
        ASSERT_TRUE(playing(*screen));
        // The event goes to the window, as a real key press would, and has been dealt with when
        // sendEvent returns. Its last argument marks it as the repeat of a held key.
        const auto press = [&](int key, bool repeat = false) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(&window, &event);
        };
        // The second of three channels plays, so Down points to 3. The step stays pending, and Up
        // then counts from 3 back to 2.
        press(Qt::Key_Down);
        EXPECT_TRUE(screen->toast().startsWith(QStringLiteral("3 · "))) << "Down steps on with a chip focused";
        press(Qt::Key_Up, true);
        EXPECT_TRUE(screen->toast().startsWith(QStringLiteral("2 · "))) << "a held Up keeps stepping";
        EXPECT_TRUE(chip.keys.isEmpty());
        press(Qt::Key_Left);
        press(Qt::Key_Return);
        EXPECT_EQ(chip.keys, QList<int>({Qt::Key_Left, Qt::Key_Return})) << "the rest reaches the chip";
        press(Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->engine()->paused(); }, 5000)) << "Space plays or pauses";
        // If the repeat acted too, it would start playback again, so the page must still be paused
        // after the wait.
        press(Qt::Key_Space, true);
        QTest::qWait(200);
        EXPECT_TRUE(screen->engine()->paused()) << "a held Space acts once";
        // Neither Space reached the chip: the page keeps the held one as well, although it does
        // nothing with it.
        EXPECT_EQ(chip.keys.size(), 2);
    }
    // The view belongs to the fixture and outlives this window, so it is taken out before the
    // window goes.
    m_view.setParentItem(nullptr);
}

TEST_F(WatchControlsTest, SingleTapWaitsOutADoubleTap)
{
    PlaybackTimings timings;
    timings.session.stall = 60s;
    timings.watch.tick = 60s;
    timings.watch.doubleTap = 150ms;
    // This replaces the whole set of timings from SetUp, which is why stall and tick are given
    // again. It is done before the page opens.
    m_playback->setTimings(timings);
    auto screen = openMedia("long.mp4");
    ASSERT_TRUE(playing(*screen));
    screen->tap();
    // Nothing may happen yet: the page first waits 150 ms for a second tap.
    EXPECT_FALSE(screen->engine()->paused());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->paused(); }, 5000)) << "a lone tap pauses";
    screen->tap();
    // Follows the tap without the event loop running in between, so the single tap is still
    // waiting when the double tap comes.
    screen->doubleTap();
    EXPECT_TRUE(screen->handedOff()) << "a double tap opens the full player";
    // Well beyond the 150 ms, so a single tap that had not been dropped would have resumed
    // playback by now.
    QTest::qWait(400);
    EXPECT_TRUE(screen->engine()->paused()) << "and leaves the play state as it was";
}

} // namespace
