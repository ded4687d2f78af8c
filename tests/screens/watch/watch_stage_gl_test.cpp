// The watch page's stage on screen, with real libmpv and the test provider on 127.0.0.1: the
// subtitle line drawn as the settings say, the stall line under the spinner, the next-episode card
// at an episode's end and the quality menu over a film's bar.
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

#include <QColor>
#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Each test builds a local StackWindow on m_playback, so the window is gone before TearDown drops
// the Playback under it. SetUp makes a default Playback, and a test that needs other options calls
// usePlayback again before it makes its window.
class WatchStageOnScreen : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        test::useTheme(UiLayout::marquee, false);
        m_settings.set("tvMode", QStringLiteral("off"));
        m_settings.set("watchPage", true);
        m_settings.set("controlsHideSecs", 0);
        load();
        usePlayback();
        setEngineReady(true);
        NavGuard::reset();
    }

    void TearDown() override
    {
        // Playback was given pointers to the settings and the app state, so it goes before the
        // base fixture's own TearDown runs.
        m_playback.reset();
        NavGuard::reset();
        UiLibraryFixture::TearDown();
    }

    // The pages of windows made from now on play through a new Playback.
    void usePlayback(PlaybackOptions options = {})
    {
        // The old Playback is destroyed by this assignment. A window made earlier would be left
        // with a dangling pointer, so call this only while no window exists.
        m_playback = std::make_unique<Playback>(test::testEngines(true), &m_settings, &state(), std::move(options));
    }

    [[nodiscard]] MediaItemPtr media(const QString &id, const QString &name, MediaKind kind, const QString &file) const
    {
        return makeItem({.id = id, .name = name, .kind = kind, .url = m_provider.baseUrl() + "/media/" + file});
    }

    // Gives null when the stack is empty or the top page's model is not a WatchScreen, so callers
    // assert on the result before they use it.
    static WatchScreen *pageModel(test::StackWindow &root)
    {
        QQuickItem *page = root.top();
        return page ? qobject_cast<WatchScreen *>(page->property("model").value<QObject *>()) : nullptr;
    }

    // Opens the item through the navigator and hands back the page's model. Null means that the
    // window was never exposed, the navigator refused the item or another kind of page came up on
    // top. The optional arguments are the start position and, for an episode, its list and series.
    WatchScreen *play(test::StackWindow &root, const MediaItemPtr &item, std::optional<qint64> atMs = {},
                      const QList<WatchEpisode> &episodes = {}, const MediaItemPtr &series = {})
    {
        if (!QTest::qWaitForWindowExposed(&root.view()))
            return nullptr;
        if (!root.navigator().play(item, atMs, {}, episodes, series))
            return nullptr;
        return pageModel(root);
    }

    // Searches the page that is on top at the time of the call. Tests fetch their items once,
    // early, and keep the pointers while the page lives.
    static QQuickItem *item(test::StackWindow &root, const char *name)
    {
        return test::findItem(root.top(), QString::fromLatin1(name));
    }

    std::unique_ptr<Playback> m_playback;
};

TEST_F(WatchStageOnScreen, SubtitleLineFollowsTheEngineAsTheSettingsSay)
{
    // 80 x 0.6 gives 48, which is over the upper bound of 40 checked below. The second round uses
    // 20 for the lower bound: 20 x 0.6 gives 12, under 14.
    m_settings.set("subSize", 80.0);
    // The colour is ARGB with full alpha, which does not fit a signed 32-bit int, hence qint64.
    // Its last three bytes are the FF, EB and 3B compared below.
    m_settings.set("subColor", qint64(0xFFFFEB3B));
    m_settings.set("subBold", true);
    m_settings.set("subBg", false);
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 800);
    WatchScreen *watch = play(root, media("951", "Subtitled Clip", MediaKind::movie, "subs.mkv"));
    ASSERT_TRUE(watch);
    QQuickItem *line = item(root, "subtitleLine");
    QQuickItem *box = item(root, "subtitleBox");
    QQuickItem *stage = item(root, "watchStage");
    ASSERT_TRUE(line && box && stage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->property("text").toString() == "First subtitle"; }, 20000))
        << line->property("text").toString().toStdString();
    EXPECT_EQ(watch->engine()->subtitleText(), "First subtitle");
    // Held on the line: the clip's subtitles end at 6 s, and a loaded machine takes longer than that
    // over the checks below.
    test::awaitFuture(watch->engine()->pause());

    const auto font = line->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 40) << "80 x 0.6 is kept at 40";
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_EQ(line->property("color").value<QColor>(), QColor(0xFF, 0xEB, 0x3B));
    EXPECT_EQ(box->property("color").value<QColor>().alpha(), 0) << "no box with subBg off";
    EXPECT_DOUBLE_EQ(line->property("lineHeight").toDouble(), 1.4);
    // The line's rectangle is mapped into the stage's coordinates, so the margins are measured
    // from the stage's edges whatever items lie between them: 44 at the bottom and 16 at each
    // side.
    const QRectF inStage = line->mapRectToItem(stage, QRectF(0, 0, line->width(), line->height()));
    EXPECT_DOUBLE_EQ(stage->height() - inStage.bottom(), 44.0);
    EXPECT_DOUBLE_EQ(inStage.left(), 16.0);
    EXPECT_DOUBLE_EQ(stage->width() - inStage.right(), 16.0);
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("w43b-subtitles-80"));

    m_settings.set("subSize", 20.0);
    m_settings.set("subBg", true);
    m_settings.set("subBold", false);
    // The settings change while the page is open, so this also shows that the line follows them
    // live. The weight and box colour are read only after the new size has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->property("font").value<QFont>().pixelSize() == 14; }, 5000))
        << "20 x 0.6 is lifted to 14";
    EXPECT_EQ(line->property("font").value<QFont>().weight(), QFont::Normal);
    // Black at alpha 0xAA, which is 170 of 255 or two thirds opaque.
    EXPECT_EQ(box->property("color").value<QColor>(), QColor::fromRgba(0xAA000000));

    // The full player has the engine: the page shows no line of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->property("text").toString().isEmpty(); }, 10000));
    NavGuard::reset();
    watch->fullScreen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->property("text").toString().isEmpty(); }, 5000));
}

TEST_F(WatchStageOnScreen, StalledChannelShowsTheLineUnderTheSpinner)
{
    PlaybackOptions options;
    // Far below the 4500 ms that the provider waits before it answers, so the stall is reported
    // while the stream is still silent.
    options.timings.session.stall = 300ms;
    // With no alternates to offer, the session has no other stream to turn to and stays on the
    // slow one.
    options.alternates = [](const MediaItem &) { return MediaList{}; };
    usePlayback(std::move(options));
    // As slow as the engine's 5 s network limit allows, so that a loaded machine still shows the
    // line before the stream answers.
    ASSERT_TRUE(test::setFault(m_provider.server(), "live", "slow:4500"));
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 800);
    const MediaItemPtr channel = state().views().shown()->live->front();
    ASSERT_TRUE(root.navigator().openItem(channel));
    WatchScreen *watch = pageModel(root);
    ASSERT_TRUE(watch);
    QQuickItem *stall = item(root, "watchStallLine");
    QQuickItem *spinner = item(root, "watchSpinner");
    ASSERT_TRUE(stall && spinner);
    EXPECT_FALSE(stall->isVisible());
    // The limit stays just under the provider's 4500 ms delay, because the line goes away again
    // once the picture starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stall->isVisible(); }, 4400));
    EXPECT_EQ(stall->property("text").toString(), "The stream didn't start. The channel may be offline.");
    EXPECT_TRUE(spinner->isVisible());
    // Both rectangles are mapped to the scene, since the two items need not share a parent. One
    // pixel of difference between the centres is allowed for rounding.
    const QRectF under = stall->mapRectToScene(QRectF(0, 0, stall->width(), stall->height()));
    const QRectF over = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()));
    EXPECT_GT(under.top(), over.bottom()) << "the line is under the spinner";
    EXPECT_NEAR(under.center().x(), over.center().x(), 1.0);
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("w43b-live-stalled"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stall->isVisible(); }, 5000)) << "gone with the first picture";
}

TEST_F(WatchStageOnScreen, EpisodeEndOffersTheNextWithItsTagAndTitle)
{
    PlaybackOptions options;
    options.timings.session.countdownTick = 60s; // the card stays at its first count
    usePlayback(std::move(options));
    m_settings.set("autoplayNext", true);
    const MediaItemPtr series =
        makeItem({.id = QStringLiteral("960"), .name = QStringLiteral("Harbour Lights"), .kind = MediaKind::series});
    QList<WatchEpisode> episodes;
    // Makes items 961 and 962, both playing the same clip. Each Episode takes its id from its
    // item, so the two halves of a WatchEpisode always agree.
    for (int n : {1, 2}) {
        const MediaItemPtr item = media(QStringLiteral("96%1").arg(n), QStringLiteral("Episode %1").arg(n),
                                        MediaKind::series, QStringLiteral("clip.mp4"));
        episodes.append({Episode{.id = item->id,
                                 .season = 1,
                                 .episodeNum = n,
                                 .title = n == 1 ? QStringLiteral("Arrival") : QStringLiteral("The Storm")},
                         item});
    }
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 800);
    // Starting at 4 s leaves about 2 s of the 6 s clip, so its end comes soon.
    WatchScreen *watch = play(root, episodes[0].item, 4000, episodes, series);
    ASSERT_TRUE(watch);
    QQuickItem *card = item(root, "watchUpNext");
    ASSERT_TRUE(card);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, 20000)) << "the clip ends after 6 s";
    EXPECT_EQ(watch->countdown(), 10);
    // Built from the season, number and title of the Episode, not from the media item's name,
    // which is "Episode 2".
    EXPECT_EQ(watch->upNextTitle(), QStringLiteral("S1 · E2 · The Storm"));
    EXPECT_TRUE(item(root, "watchPlayNow")->isVisible());
    EXPECT_TRUE(item(root, "watchCancelNext")->isVisible());
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("w43b-episode-end"));

    watch->cancelUpNext();
    // The first count lasts 60 s, so within this wait only the cancel can have hidden the card,
    // not a countdown running out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card->isVisible(); }, 5000));
}

TEST_F(WatchStageOnScreen, FilmWithTwoPictureSizesOpensItsQualityMenu)
{
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 800);
    WatchScreen *watch = play(root, media("970", "Two Sizes", MediaKind::movie, "vod-master.m3u8"));
    ASSERT_TRUE(watch);
    QQuickItem *button = item(root, "watchQuality");
    ASSERT_TRUE(button);
    // The button shows that the sizes are known and the duration that the film is loaded. Both are
    // needed before playback is toggled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible() && watch->durationMs() > 0; }, 20000));
    // This is a toggle, so the wait for playing() to turn false confirms that it paused the film.
    watch->togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->playing(); }, 5000));
    // A Qt Quick popup is a QObject but not an item, so the item search cannot return it. Its rows
    // hang below its contentItem, and the search for a row starts there.
    auto *menu = root.top()->findChild<QObject *>(QStringLiteral("watchQualityMenu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(button, "activated"); // as its press does
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    QQuickItem *row =
        test::findItem(menu->property("contentItem").value<QQuickItem *>(), QStringLiteral("qualityRow2"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("label").toString(), "180p");
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("w43b-film-quality-1300"));

    // Index 2 is the entry behind qualityRow2. Its id is taken before the tap, to be compared with
    // what the engine plays afterwards.
    const QString small = watch->qualities()[2].track->id; // a copy: the list is remade as the engine reports
    QMetaObject::invokeMethod(row, "tap");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("opened").toBool(); }, 5000));
    // mpv's "vid" property holds the id of the selected video track. It is polled because the
    // switch happens some time after the tap, and each read is itself asynchronous.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::awaitFuture(watch->engine()->getProperty("vid")).toString() == small; }, 10000))
        << "the chosen picture size plays";
}

} // namespace
