// The watch page on the test display, over the test provider on 127.0.0.1: a channel opened by
// the routing plays its picture on the page's stage, and the full-screen player borrows the
// page's engine and gives it back. With BRINTLE_SHOT_DIR set the frames are also saved there.
#include "screens/player/player_live.h"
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
#include "widgets/screensaver.h"
#include "widgets/video_output.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Pixels of a region that are clearly not black, every third one.
int litPixels(const QImage &image, QRect area)
{
    int lit = 0;
    // Cuts the region to the image, since pixel() needs valid coordinates. A region fully outside
    // becomes empty and gives 0.
    area &= image.rect();
    // Steps of 3 both ways look at about one pixel in nine, so a count of 500 stands for some 4500
    // lit pixels.
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

// Back on the route stack, as its own Back does.
void pop(test::StackWindow &root)
{
    // The stack's pop is called through the script engine with the stack itself as "this".
    QJSValue view = root.view().engine()->newQObject(root.stack());
    view.property(QStringLiteral("pop")).callWithInstance(view);
}

// The route stack owns the pages here, and tests reach the models behind them through watchOf and
// playerOf. Each test's StackWindow is a local, so the pages are gone before TearDown drops the
// Playback.
class WatchOnScreen : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        test::useTheme(UiLayout::marquee, false);
        // The settings are made before load(), so that the interface comes up with them.
        m_settings.set("tvMode", QStringLiteral("off"));
        m_settings.set("watchPage", true);
        load();
        PlaybackOptions options;
        // A channel step in the full player takes effect after a tenth of a second, which keeps
        // the stepping test short.
        options.timings.live.zapStep = 100ms;
        m_playback = std::make_unique<Playback>(test::testEngines(true), &m_settings, &state(), options);
        setEngineReady(true);
    }

    void TearDown() override
    {
        // The Playback holds the addresses of the settings and the state, so it goes before the
        // base class clears up.
        m_playback.reset();
        UiLibraryFixture::TearDown();
    }

    // The first channels that have an address, in list order. The result is shorter than count
    // when there are not enough.
    MediaList channels(int count)
    {
        MediaList list;
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (item->url && static_cast<int>(list.size()) < count)
                list.push_back(item);
        return list;
    }

    static WatchScreen *watchOf(QQuickItem *page)
    {
        // Gives null for a missing page and for a page with another kind of model, so a wait can
        // ask for the right page while the stack is still changing.
        return page ? qobject_cast<WatchScreen *>(page->property("model").value<QObject *>()) : nullptr;
    }
    static PlayerScreen *playerOf(QQuickItem *page)
    {
        return page ? qobject_cast<PlayerScreen *>(page->property("model").value<QObject *>()) : nullptr;
    }

    // Counts GET requests for exactly this path. One film may be fetched in several requests, so
    // tests compare counts before and after instead of expecting 1.
    int getsOf(const std::string &path)
    {
        int n = 0;
        for (const auto &request : m_provider.server().requests())
            n += request.method == "GET" && request.path == path;
        return n;
    }

    std::unique_ptr<Playback> m_playback;
};

TEST_F(WatchOnScreen, ChannelPlaysOnThePageStage)
{
    test::StackWindow root{states(m_playback.get())};
    const MediaList list = channels(4);
    // The screensaver object is shared by the whole process, so the test compares with the count
    // found here and not with fixed numbers.
    const int busy = Screensaver::instance()->busy();
    ASSERT_TRUE(root.navigator().openItem(list[1], list));
    ASSERT_EQ(root.topPage(), "WatchScreen");
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->index(), 1);
    EXPECT_EQ(watch->channelCount(), 4);
    EXPECT_EQ(Screensaver::instance()->busy(), busy + 1);

    auto *video = qobject_cast<VideoOutput *>(test::findItem(root.top(), QStringLiteral("watchVideo")));
    QQuickItem *stage = test::findItem(root.top(), QStringLiteral("watchStage"));
    ASSERT_TRUE(video && stage);
    // Started alone would not prove a picture. The frames drawn show that it has reached the
    // stage's video item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->framesDrawn() > 2 && watch->started(); }, 20000));
    // The stage's own coordinates are turned into those of the scene, to find it in the grabbed
    // window image.
    const QRect box = stage->mapRectToScene(QRectF(0, 0, stage->width(), stage->height())).toRect();
    const QImage image = test::grabWhen(
        root.view(),
        [&](const QImage &frame) {
            // The margin of 10 pixels leaves out the stage's border, and the spinner must be gone
            // because its own bright pixels would count as picture.
            return litPixels(frame, box.adjusted(10, 10, -10, -10)) > 500 && !watch->spinner();
        },
        20000);
    EXPECT_GT(litPixels(image, box.adjusted(10, 10, -10, -10)), 500) << "the test picture on the stage";
    EXPECT_FALSE(watch->spinner());
    test::saveShot(image, QStringLiteral("watch-live"));
    EXPECT_EQ(m_settings.lastLive(), list[1]->key());
    EXPECT_TRUE(m_settings.lastLiveOpen());

    pop(root);
    // Depth 1 is the stack with the page gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 1; }, 5000));
    // The page may be taken down later than the stack reports its new depth, so its hold on the
    // screensaver is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screensaver::instance()->busy() == busy; }, 5000));
    EXPECT_FALSE(m_settings.lastLiveOpen()) << "the page closed";
}

TEST_F(WatchOnScreen, FullPlayerBorrowsTheFilmsEngineWithoutANewRequest)
{
    test::StackWindow root{states(m_playback.get())};
    const MediaItemPtr film = makeItem({.id = QStringLiteral("931"),
                                        .name = QStringLiteral("Long Film"),
                                        .kind = MediaKind::movie,
                                        .url = m_provider.baseUrl() + "/media/long.mp4"});
    ASSERT_TRUE(root.navigator().play(film, 20000));
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started(); }, 20000));
    auto *video = qobject_cast<VideoOutput *>(test::findItem(root.top(), QStringLiteral("watchVideo")));
    ASSERT_TRUE(video);
    MpvEngine *engine = watch->engine();
    EXPECT_EQ(video->engine(), engine);
    // Lets requests that belong to the first opening come in, so they are not taken for new ones
    // later.
    QTest::qWait(500);
    const int gets = getsOf("/media/long.mp4");
    ASSERT_GE(gets, 1);

    watch->fullScreen();
    // Checked without running the event loop: the stage has to let go within the call, before the
    // full player shows the same engine.
    EXPECT_EQ(video->engine(), nullptr) << "the stage empties at once";
    // The first page, the watch page and the full player make three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 3 && playerOf(root.top()); }, 5000));
    PlayerScreen *player = playerOf(root.top());
    // The same object, not just an engine playing the same film.
    EXPECT_EQ(player->engine(), engine) << "one engine";
    EXPECT_TRUE(player->started()) << "adopted, not opened again";
    // Time for an unwanted second fetch to reach the provider before the counts are compared.
    QTest::qWait(800);
    EXPECT_EQ(getsOf("/media/long.mp4"), gets) << "no new request for the film";
    EXPECT_EQ(video->engine(), nullptr);

    pop(root);
    // The player's page goes and the engine comes back as two events, so both are waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 2 && !watch->handedOff(); }, 5000));
    EXPECT_EQ(video->engine(), engine) << "the page shows it again";
    // Closing the full player must not dispose of an engine that it only borrowed.
    EXPECT_FALSE(engine->disposed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return video->framesDrawn() > 0 && !engine->paused(); }, 5000));
}

TEST_F(WatchOnScreen, ChannelStepsInTheFullPlayerComeBackToThePage)
{
    test::StackWindow root{states(m_playback.get())};
    const MediaList list = channels(5);
    ASSERT_TRUE(root.navigator().openItem(list[0], list));
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started(); }, 20000));

    watch->fullScreen();
    // The stack changes over several turns of the event loop, and until then the top page may
    // still be the watch page, for which playerOf gives null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 3 && playerOf(root.top()); }, 5000));
    PlayerScreen *player = playerOf(root.top());
    player->channels()->zapBy(1);
    // The step waits out the 100 ms set in SetUp, so the index does not change at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->index() == 1; }, 5000));
    // The watch page is still covered here, so it has to follow during the loan and not only when
    // the engine returns.
    EXPECT_EQ(watch->current()->key(), list[1]->key()) << "the page follows the full player";

    pop(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 2 && !watch->handedOff(); }, 5000));
    EXPECT_EQ(watch->title(), list[1]->name);
    EXPECT_EQ(watch->index(), 1);
    EXPECT_EQ(m_settings.lastLive(), list[1]->key());
    EXPECT_TRUE(m_settings.lastLiveOpen()) << "set again after the full player cleared it";
    // Asked for through the same details service, so the expected titles need not be written into
    // the test.
    const std::vector<EpgEntry> expected = test::awaitTask(state().details().epg(*list[1]));
    ASSERT_FALSE(expected.empty());
    // The guide is loaded after the channel change and may still be empty when the page is back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->guide().empty(); }, 10000));
    // The page's list is asked later, so it may start a programme on when one ends in between.
    const QString shown = watch->guide().front().title;
    // The size is checked first, as a guide with one entry has no second title to compare.
    EXPECT_TRUE(shown == expected.front().title || (expected.size() > 1 && shown == expected[1].title))
        << "that channel's guide, not " << shown.toStdString();
}

TEST_F(WatchOnScreen, MissingFilmShowsItsTextWithoutSecretsOnTheStage)
{
    test::StackWindow root{states(m_playback.get())};
    QString url = m_provider.baseUrl() + "/media/private/path/film.mp4?password=hunter2";
    // Puts a user name and password before the host as well, so the address carries the password
    // in two places: there and in the query.
    url.replace("http://", "http://viewer:hunter2@");
    const MediaItemPtr film = makeItem(
        {.id = QStringLiteral("932"), .name = QStringLiteral("Gone Film"), .kind = MediaKind::movie, .url = url});
    ASSERT_TRUE(root.navigator().play(film, std::nullopt));
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->error().isEmpty(); }, 20000));
    QQuickItem *text = test::findItem(root.top(), QStringLiteral("watchErrorText"));
    ASSERT_TRUE(text);
    // The text item can exist before it is shown, so having found it is not enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible(); }, 5000));
    const QString shown = text->property("text").toString();
    // The scheme and host must stay, or an empty text would pass the loop below.
    EXPECT_TRUE(shown.contains("http://127.0.0.1")) << shown.toStdString();
    // One word for each part that must be left out: the password from both places, the user name,
    // the folder and the file name.
    for (const char *secret : {"hunter2", "viewer", "/private", "film.mp4"})
        EXPECT_FALSE(shown.contains(QString::fromLatin1(secret))) << secret << " in " << shown.toStdString();
    EXPECT_FALSE(watch->spinner());
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("watch-error"));
}

} // namespace
