// The full-screen player and the play options on the test display: a live HLS channel of the
// test provider draws a picture, a film shows its controls and a subtitle line, and the play
// options show their sections. With BRINTLE_SHOT_DIR set the frames are also saved there.
#include "active_theme.h"
#include "navigation/navigator.h"
#include "screens/player/player_screen.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/ui_app_state.h"
#include "widgets/play_options.h"
#include "widgets/video_output.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Pixels of the middle of the frame that are clearly not black.
int litPixels(const QImage &image)
{
    // Only the middle half of each side is sampled, at every fourth pixel. In a 1280 by 720 frame
    // that is 160 columns by 90 rows, or 14400 samples, so the limit of 100 used by the tests is
    // under one percent of them. A sample counts when its grey value is above 40 of 255.
    int lit = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 4)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 4)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

// An item of the window by name, popups included (they live beside the root, not under it).
QQuickItem *findItem(QQuickWindow &window, const QString &name)
{
    QList<QQuickItem *> pending = {window.contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        // Hidden items match too, so a caller that cares about visibility has to ask isVisible()
        // itself.
        if (item->objectName() == name)
            return item;
        pending += item->childItems();
    }
    return nullptr;
}

// Runs one sheet as a coroutine and leaves its result in the caller's variables, which must
// outlive it. The done flag is set after the answer, so once it is true the answer is final, and
// an empty answer then means that no row was chosen.
QCoro::Task<> askSheet(PlayerScreen *player, QString title, std::optional<int> *answer, bool *done)
{
    // Row 1, "1.0x", is handed over as the checked one, so accepting the sheet unchanged answers
    // 1.
    QStringList rows;
    rows << QStringLiteral("0.5x") << QStringLiteral("1.0x");
    *answer = co_await player->sheet(std::move(title), std::move(rows), 1);
    *done = true;
}

// The same pattern for the play options: the answer is written first and the flag last. The item
// and the list are taken by value, so the coroutine keeps its own copies while it is suspended.
QCoro::Task<> askOptions(QQuickItem *context, MediaItemPtr item, MediaList others, std::optional<PlayRequest> *answer,
                         bool *done)
{
    *answer = co_await showPlayOptions(context, std::move(item), 42min + 7s, std::move(others));
    *done = true;
}

// The order of the members matters: the window comes last because it is given pointers to the
// state, the settings and the playback, and so it is destroyed before them.
class PlayerOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ActiveTheme::instance()->setAnimationDuration(0);
        // Init has to finish before the state is bound to the settings.
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
    }

    // Opens an item through the navigator and returns the player behind the top page. It uses
    // EXPECT because ASSERT cannot stand in a function that returns a value. The result is null
    // when the top page has no player as its model, so each test asserts it before use.
    PlayerScreen *openPlayer(const MediaItemPtr &item, std::optional<qint64> atMs = {})
    {
        EXPECT_TRUE(m_window.navigator().openPlayer({.item = item, .atMs = atMs}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 5000));
        QQuickItem *top = m_window.top();
        return top ? qobject_cast<PlayerScreen *>(top->property("model").value<QObject *>()) : nullptr;
    }

    QQuickItem *part(const QString &name) { return findItem(m_window.view(), name); }

    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    test::StackWindow m_window{{.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback}};
};

TEST_F(PlayerOnScreen, LiveHlsChannelDrawsAPicture)
{
    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    // The built item is copied so that its address can be set, and makeItem wraps the copy again.
    MediaItem channel = *test::channel(QStringLiteral("1"), QStringLiteral("Test One"));
    channel.url = provider.baseUrl() + "/live/" + provider.user() + "/" + provider.pass() + "/1.m3u8";
    PlayerScreen *player = openPlayer(makeItem(channel));
    ASSERT_TRUE(player);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->started(); }, 20000));
    auto *video = m_window.top()->findChild<VideoOutput *>(QStringLiteral("video"));
    ASSERT_TRUE(video);
    // A started engine does not prove that a picture is drawn, so the output's own frame count is
    // awaited before a frame is grabbed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->framesDrawn() > 2; }, 20000));
    // Lit pixels should come from the stream and not from the controls.
    player->hideControls();
    const QImage image =
        test::grabWhen(m_window.view(), [](const QImage &frame) { return litPixels(frame) > 100; }, 20000);
    // The image handed back is counted again, so a wait that ran out without a picture fails here.
    ASSERT_GT(litPixels(image), 100) << "a frame of the stream, not black";
    test::saveShot(image, QStringLiteral("player-live"));
    EXPECT_TRUE(player->error().isEmpty());
    EXPECT_TRUE(player->title() == "Test One");
}

TEST_F(PlayerOnScreen, FilmShowsItsControlsAndSubtitles)
{
    QTemporaryDir dir;
    const QString film = dir.filePath("film.mp4");
    // The film lasts 600 seconds, which is the "10:00" expected below. At 5 frames a second, a key
    // frame at least every 25 frames gives the seek to the start position a target in each 5
    // seconds.
    const auto made = test::runProgram("ffmpeg",
                                       {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=5:duration=600",
                                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", film},
                                       120s);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    QFile subs(dir.filePath("film.srt"));
    ASSERT_TRUE(subs.open(QIODevice::WriteOnly));
    // One cue spans the whole ten minutes, so the line is due wherever the film is paused.
    subs.write("1\n00:00:00,000 --> 00:10:00,000\nThe subtitle line, as the settings draw it\n");
    // Closing writes the buffered text to disk before the engine is told to read the file.
    subs.close();
    test::HttpTestServer server;
    server.routes().set_mount_point("/films", dir.path().toStdString());
    server.listen();

    m_settings->set("subSize", 44.0);
    m_settings->set("subBg", true);
    MediaItem item = *test::film(QStringLiteral("77"), QStringLiteral("The Long Test Film"));
    item.url = server.url("/films/film.mp4");
    // 95000 ms is 1:35. The position check below compares only "01:", which holds from 60 up to
    // 120 seconds, so landing on a nearby key frame does not matter.
    PlayerScreen *player = openPlayer(makeItem(item), 95000);
    ASSERT_TRUE(player);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->started(); }, 20000));
    // Each engine call is awaited before the next, so the subtitle track exists when it is made
    // visible, and the film then stands still for the picture.
    test::awaitFuture(player->engine()->command({"sub-add", subs.fileName(), "select"}));
    test::awaitFuture(player->engine()->setProperty("sub-visibility", true));
    test::awaitFuture(player->engine()->pause());
    m_settings->set("controlsHideSecs", 0);
    // Hiding first makes the next call a real change from hidden to shown, whatever state the
    // controls were in.
    player->hideControls();
    player->showControls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->durationMs() > 0; }, 20000));
    // A paused film's first frame can reach the window well after its duration is known.
    const QImage image =
        test::grabWhen(m_window.view(), [](const QImage &frame) { return litPixels(frame) > 100; }, 20000);
    ASSERT_GT(litPixels(image), 100);
    test::saveShot(image, QStringLiteral("player-film-controls"));
    EXPECT_EQ(player->positionText().left(3), "01:");
    EXPECT_EQ(player->durationText(), "10:00");
    QQuickItem *title = part("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "The Long Test Film");
    EXPECT_TRUE(part("positionBar")->isVisible());
    EXPECT_EQ(part("durationText")->property("text").toString(), "10:00");
    QQuickItem *skip = part("button_skipAhead");
    ASSERT_TRUE(skip);
    EXPECT_TRUE(skip->isVisible());
    QQuickItem *play = part("button_play");
    ASSERT_TRUE(play);
    // The play button takes the focus a turn of the event loop after the controls show.
    EXPECT_TRUE(m_window.focusReaches([&] { return play; })) << "shown controls focus the play button";
    EXPECT_EQ(play->y(), skip->y()) << "the buttons share one row";

    // Its new icon does not take the focus away from the button pressed.
    const QPointer<QQuickItem> pressed = play;
    // The film is paused at this point, so the first Return starts it and the second pauses it
    // again.
    for (const bool playing : {true, false}) {
        QTest::keyClick(&m_window.view(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->playing() == playing; }, 5000));
        ASSERT_TRUE(pressed) << "the button stays the same one";
        EXPECT_TRUE(pressed->hasActiveFocus());
    }

    // One sheet at a time; the row chosen is the answer.
    std::optional<int> first, second;
    bool firstDone = false, secondDone = false;
    // The task runs until it has to wait for the user, so control comes back here with the sheet
    // still unanswered.
    auto speedSheet = askSheet(player, QStringLiteral("Speed"), &first, &firstDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->sheetOpen(); }, 5000));
    auto audioSheet = askSheet(player, QStringLiteral("Audio"), &second, &secondDone);
    // Nothing is waited for here: with the first sheet open, the second call must finish at once
    // with an empty answer.
    EXPECT_TRUE(secondDone);
    EXPECT_FALSE(second) << "a second sheet does not open";
    // Return goes to whichever item has the focus, so the checked row must have it before the key
    // is sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *row = part("sheetRow1");
            return row && row->hasActiveFocus();
        },
        5000));
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }, 5000));
    EXPECT_EQ(first, std::optional<int>(1)) << "the checked row had the focus";
    EXPECT_FALSE(player->sheetOpen());
}

// Follows the options from the saved position to the request they return: 42 min 7 s goes in
// through askOptions, turns the button into "Resume" and comes back as the start.
TEST_F(PlayerOnScreen, PlayOptionsShowFiveSectionsAndResume)
{
    const MediaItemPtr item = test::film(QStringLiteral("5"), QStringLiteral("Night Train 1080p"));
    const MediaItemPtr other = test::film(QStringLiteral("6"), QStringLiteral("Night Train 720p"));
    m_window.view().resize(1280, 960);
    std::optional<PlayRequest> answer;
    bool done = false;
    auto task = askOptions(m_window.page(), item, {other}, &answer, &done);
    QQuickItem *play = nullptr;
    // Visibility and focus are both needed: the first for the picture, the second for the Return
    // key sent later. The item is looked up again on each try because it may not exist yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            play = part("playButton");
            return play && play->isVisible() && play->hasActiveFocus();
        },
        5000));
    test::saveShot(test::grabSettled(m_window.view()), QStringLiteral("play-options"));
    EXPECT_EQ(play->property("text").toString(), "Resume");
    for (const char *name : {"startSection", "copySection", "audioSection", "subtitleSection", "speedSection"}) {
        QQuickItem *section = part(name);
        ASSERT_TRUE(section) << name;
        EXPECT_TRUE(section->isVisible()) << name;
    }
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(answer);
    // Two versions of the film were offered. Without another choice the request names the one the
    // options were opened for.
    EXPECT_EQ(answer->item, item);
    // Both sides are 2527 seconds, 42 times 60 plus 7.
    EXPECT_EQ(answer->start, std::optional<std::chrono::milliseconds>(42min + 7s));
}

} // namespace
