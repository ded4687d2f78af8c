// The watch page's control bar on screen, with real libmpv and the test provider on 127.0.0.1:
// a film's bar at a wide and a narrow window, and a double tap on the stage.
#include "screens/player/player_screen.h"
#include "screens/watch/watch_screen.h"
#include "services/diagnostics/nav_guard.h"
#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/ui_library_fixture.h"

#include <QQuickItem>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Every test builds its StackWindow over the Playback made here, and openFilm puts the watch page
// on top of it. The window is a local of the test body, so it is gone before TearDown resets the
// Playback it was given.
class WatchBarOnScreen : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        test::useTheme(UiLayout::marquee, false);
        m_settings.set("tvMode", QStringLiteral("off"));
        m_settings.set("watchPage", true);
        load();
        m_playback = std::make_unique<Playback>(test::testEngines(true), &m_settings, &state());
        setEngineReady(true);
        // The guard is reached through static calls, so what an earlier test left in it would
        // carry over into this one.
        NavGuard::reset();
    }

    void TearDown() override
    {
        // Goes before the base TearDown, because the Playback was built with pointers to the
        // fixture's settings and state.
        m_playback.reset();
        NavGuard::reset();
        UiLibraryFixture::TearDown();
    }

    // Returns null when the navigator refuses the film or the top page's model is not a
    // WatchScreen, so callers assert on the result before they use it.
    WatchScreen *openFilm(test::StackWindow &root)
    {
        const MediaItemPtr film = makeItem({.id = QStringLiteral("941"),
                                            .name = QStringLiteral("Long Film"),
                                            .kind = MediaKind::movie,
                                            .url = m_provider.baseUrl() + "/media/long.mp4"});
        // The start is in milliseconds: 65000 is 1:05, the earliest time the clock check in the
        // film test accepts.
        if (!root.navigator().play(film, 65000))
            return nullptr;
        QQuickItem *page = root.top();
        return page ? qobject_cast<WatchScreen *>(page->property("model").value<QObject *>()) : nullptr;
    }

    std::unique_ptr<Playback> m_playback;
};

TEST_F(WatchBarOnScreen, FilmBarShowsSeekButtonsFromFiveHundredTwentyWide)
{
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 800);
    WatchScreen *watch = openFilm(root);
    ASSERT_TRUE(watch);
    // The duration is waited for as well, since the clock text checked below includes the film's
    // total length.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return watch->started() && watch->playing() && watch->durationMs() > 0; }, 20000));
    QTest::qWait(500); // past the open's own play
    // Pausing keeps the clock from running on during the checks, and the bar is expected to stay
    // fully drawn while paused.
    watch->togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->playing(); }, 5000));
    QQuickItem *page = root.top();
    const auto item = [&](const char *name) { return test::findItem(page, QString::fromLatin1(name)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("watchControlBar")->opacity() == 1.0; }, 5000))
        << "drawn while paused";
    EXPECT_TRUE(item("watchSeekBack")->isVisible());
    EXPECT_EQ(item("watchSeekBack")->property("label").toString(), "-10s");
    EXPECT_EQ(item("watchSeekForward")->property("label").toString(), "+10s");
    EXPECT_TRUE(item("watchSeekBar")->isEnabled());
    EXPECT_FALSE(item("watchLiveBadge")->isVisible());
    const QString clock = item("watchClock")->property("text").toString();
    // The film starts at 1:05 and plays for a moment before the pause, so up to four seconds of
    // progress are accepted; 1:30 is the length of the 90-second film.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1:0[5-9] / 1:30$")).match(clock).hasMatch()) << clock.toStdString();
    EXPECT_EQ(item("watchMute")->property("label").toString(), "Mute");
    // The label names what a press would do, so a paused film shows "Play".
    EXPECT_EQ(item("watchPlay")->property("label").toString(), "Play");
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("w43-film-1300"));

    // One pixel below the 520 at which the seek buttons appear; the clock has to stay.
    root.view().resize(519, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("watchSeekBack")->isVisible(); }, 5000));
    EXPECT_FALSE(item("watchSeekForward")->isVisible());
    EXPECT_TRUE(item("watchClock")->isVisible());
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("w43-film-519"));
}

TEST_F(WatchBarOnScreen, DoubleTapOpensTheFullPlayerOnceAndKeepsPlaying)
{
    test::StackWindow root{states(m_playback.get())};
    WatchScreen *watch = openFilm(root);
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started() && watch->playing(); }, 20000));
    QQuickItem *stage = test::findItem(root.top(), QStringLiteral("watchStage"));
    ASSERT_TRUE(stage);
    // The point is half way across and a third of the way down the stage, mapped to the scene
    // because the click is sent to the window and not to the item.
    const QPoint centre = stage->mapToScene(QPointF(stage->width() / 2, stage->height() / 3)).toPoint();
    NavGuard::reset(); // the page itself opened just now
    QTest::mouseDClick(&root.view(), Qt::LeftButton, Qt::NoModifier, centre);
    // The start page, the watch page and the full player make three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 3; }, 5000));
    // The wait above ends as soon as the depth is three. This pause leaves time for a second
    // player page or a late pause from the first tap to show itself.
    QTest::qWait(800);
    EXPECT_EQ(root.depth(), 3) << "one full player";
    EXPECT_FALSE(watch->engine()->paused()) << "the double tap did not also pause";
}

} // namespace
