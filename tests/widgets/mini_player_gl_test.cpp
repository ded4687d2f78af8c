// The mini player and live preview tiles on the test display, over the test provider on
// 127.0.0.1: the hand-over from the full player to the window and back in one engine, the window
// docked over a screen with its title, buttons and border, and four preview tiles playing at once.
// A language change translates the player's and the window's labels in place. With BRINTLE_SHOT_DIR set
// the frames are also saved there.
#include "engine_states.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/player/player_screen.h"
#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"
#include "support/test_provider.h"
#include "support/ui_app_state.h"
#include "widgets/live_preview.h"
#include "widgets/mini_player.h"
#include "widgets/mini_player_overlay.h"
#include "widgets/video_output.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// The application root as far as the mini player sees it: a route stack over a placeholder
// screen, the mini player's place above it, the popups and notices.
class RootWindow
{
public:
    // Writes the root scene to a temporary file, provides the states to the engine and then loads
    // it. The checks are EXPECTs because a constructor can't use ASSERT, which returns from the
    // function.
    RootWindow(const EngineStates &states, const QByteArray &page)
    {
        const QString path = m_dir.filePath(QStringLiteral("Root.qml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The caller's QML lands inside the placeholder rectangle; an empty string leaves it
        // plain. Later siblings are drawn over earlier ones, so the mini player covers the page
        // stack, and popups and notices cover the mini player.
        file.write("import QtQuick\nimport QtQuick.Controls\nimport Brintle\n"
                   "Item {\n"
                   "  PageStack { objectName: \"stack\"; anchors.fill: parent\n"
                   "    initialItem: Rectangle { objectName: \"page\"; color: \"#20304a\"\n"
                   + page
                   + "    } }\n"
                     "  MiniPlayerOverlay { objectName: \"miniPlayerSlot\"; anchors.fill: parent }\n"
                     "  PopupLayer { anchors.fill: parent }\n"
                     "  NoticeLayer { anchors.fill: parent }\n"
                     "}\n");
        // Closing writes out what is still buffered, so the engine below reads the whole file.
        file.close();
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // A copy, so that this window's own navigator can be filled in without touching the
        // caller's states.
        EngineStates given = states;
        given.navigator = &m_navigator;
        // Must come before setSource, since the scene's bindings are evaluated while it loads.
        provideStates(*m_view.engine(), given);
        followLanguage(*m_view.engine());
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl::fromLocalFile(path));
        m_view.resize(1280, 760);
        m_view.show();
        m_view.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        EXPECT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
    }

    [[nodiscard]] QQuickView &view() { return m_view; }
    [[nodiscard]] Navigator &navigator() { return m_navigator; }
    [[nodiscard]] QQuickItem *find(const QString &name) const
    {
        // Walks the visual tree level by level, so of several items with the same name the one
        // nearest the root wins. It follows childItems rather than QObject children, because items
        // made by a Repeater belong to the tree by their visual parent.
        QList<QQuickItem *> pending = {m_view.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name)
                return item;
            // Appending at the end while taking from the front is what makes the search go by
            // level.
            pending += item->childItems();
        }
        return nullptr;
    }
    [[nodiscard]] QQuickItem *stack() const { return find(QStringLiteral("stack")); }
    // 1 means just the placeholder screen, 2 a page such as the full player on top of it.
    [[nodiscard]] int depth() const { return stack()->property("depth").toInt(); }
    [[nodiscard]] QQuickItem *top() const { return stack()->property("currentItem").value<QQuickItem *>(); }
    [[nodiscard]] PlayerScreen *player() const
    {
        // Null when the top page has no model or a model of another type, so tests can poll this
        // while pages come and go.
        QQuickItem *page = top();
        return page ? qobject_cast<PlayerScreen *>(page->property("model").value<QObject *>()) : nullptr;
    }
    // The mini player's window open now, if any.
    [[nodiscard]] MiniWindow *window() const
    {
        // Null while no window is shown. The item is looked up anew on each call, so a window that
        // has closed is not returned.
        QQuickItem *shown = find(QStringLiteral("miniWindow"));
        return shown ? qobject_cast<MiniWindow *>(shown->property("model").value<QObject *>()) : nullptr;
    }

private:
    QTemporaryDir m_dir;
    Navigator m_navigator{RouteEnv{}};
    // Declared last and so destroyed first, while the navigator its engine points to still exists.
    QQuickView m_view;
};

// Pixels of a region that are clearly not black.
int litPixels(const QImage &image, QRect area)
{
    // Looks at every third pixel in both directions, about one in nine, so a result of 200 stands
    // for some 1800 lit pixels.
    int lit = 0;
    // Clipping keeps pixel() inside the image. An area wholly outside becomes empty and gives 0.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

// Holds what the mini player tests share: provider, app state, settings and playback. Each test
// makes its RootWindow as a local variable, so the scene is gone before TearDown resets the
// playback it uses.
class MiniOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        test::useTheme(UiLayout::marquee, false);
        // Blocks until the settings have loaded, because the app state and the playback below are
        // both given them.
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        PlaybackOptions options;
        // Without a fade a preview is at full strength at once, and the pixel checks don't meet
        // half-blended frames.
        options.timings.previewFade = 0ms;
        m_playback = std::make_unique<Playback>(test::testEngines(true), m_settings.get(), &m_ui.state(), options);
        countMiniPlayerAsBusy(*m_playback);
        setEngineReady(true);
    }

    void TearDown() override
    {
        // Reset by hand because the playback holds pointers to the settings and the app state, and
        // the language change below should not reach it.
        m_playback.reset();
        // Later tests start in English again.
        setLanguage(QStringLiteral("en"));
    }

    // As the application root does on a change of the setting.
    void setLanguage(const QString &code)
    {
        // The language is stored first and then read back from the settings, so the translations
        // follow the setting and not the raw argument.
        m_settings->set(QStringLiteral("language"), code);
        L10n::use(m_settings->language());
    }

    [[nodiscard]] EngineStates states()
    {
        // The pointers stay owned by the fixture. The navigator is left out here, as RootWindow
        // puts in its own.
        return {.app = &m_ui.state(), .settings = m_settings.get(), .playback = m_playback.get()};
    }

    MediaItemPtr channel(int id)
    {
        // Copies the shared test item before changing it. The URL ends in the id, as in "/2.m3u8",
        // which lets requestsFor tell the channels apart.
        MediaItem item = *test::channel(QString::number(id), QStringLiteral("Channel %1 News").arg(id));
        item.url = m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/"
            + QString::number(id) + ".m3u8";
        return makeItem(item);
    }

    // Counts the GET requests so far whose path contains the part; other methods such as HEAD are
    // left out. The total just grows, so a test takes it before a step and compares afterwards. A
    // leading slash matters: "/2.m3u8" does not match "/12.m3u8".
    int requestsFor(const std::string &part)
    {
        int n = 0;
        for (const auto &request : m_provider.server().requests())
            n += request.method == "GET" && request.path.find(part) != std::string::npos;
        return n;
    }

    // The provider's short film in the full player, once it has started.
    bool playClip(RootWindow &root)
    {
        const MediaItemPtr item = makeItem({.id = QStringLiteral("31"),
                                            .name = QStringLiteral("The Clip"),
                                            .kind = MediaKind::movie,
                                            .url = m_provider.baseUrl() + "/media/clip.mp4"});
        // False at once if the navigator refuses the route, otherwise after 20 seconds without a
        // start. The player is fetched anew on each poll, since its page may not exist at first.
        return root.navigator().openPlayer({.item = item})
            && QTest::qWaitFor([&] { return root.player() && root.player()->started(); }, 20000);
    }

    test::InProcessProvider m_provider;
    test::UiAppState m_ui;
    // Its initialiser uses handles from m_ui, so it must stay declared after it.
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    std::unique_ptr<Playback> m_playback;
};

TEST_F(MiniOnScreen, FullToMiniToFullKeepsOneEngine)
{
    RootWindow root(states(), "");
    ASSERT_TRUE(playClip(root));
    PlayerScreen *first = root.player();
    // Kept to compare identity: the same pointer has to turn up in the mini window and again in
    // the new full player.
    MpvEngine *engine = first->engine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("/media/clip.mp4") > 0; }, 5000));

    first->press(QStringLiteral("mini"));
    // The full player's page is popped here, so the pointer to its screen is not used from this
    // point on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 1; }, 5000)) << "the full player left";
    ASSERT_TRUE(m_playback->mini());
    EXPECT_EQ(m_playback->miniEngine(), engine);
    EXPECT_FALSE(engine->disposed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.find(QStringLiteral("miniWindow")) != nullptr; }, 5000));
    MiniWindow *window = root.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->name(), "The Clip");
    // Taken once the window is open. Any reopening of the file on the way back to the full player
    // would raise it.
    const int gets = requestsFor("/media/clip.mp4");

    // Muting first gives the return something to undo: the volume goes to 0 here and must be 100
    // after expanding.
    window->toggleMute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->volume() == 0; }, 5000));
    window->expand();
    // Both conditions are needed, as the depth alone would not tell which page is on top.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 2 && root.player(); }, 5000));
    EXPECT_FALSE(m_playback->mini());
    EXPECT_EQ(root.player()->engine(), engine) << "the same engine";
    EXPECT_TRUE(root.player()->started()) << "adopted, not reopened";
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->volume() == 100; }, 5000)) << "a muted window plays with sound";
    EXPECT_EQ(root.player()->title(), "The Clip");
    EXPECT_EQ(requestsFor("/media/clip.mp4"), gets) << "no new request for the file";
    // The window may take a moment to go after the player is back, so its absence is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.find(QStringLiteral("miniWindow")) == nullptr; }, 5000));
}

TEST_F(MiniOnScreen, ALanguageChangeTranslatesThePlayerAndTheMiniWindowInPlace)
{
    RootWindow root(states(), "");
    ASSERT_TRUE(playClip(root));
    PlayerScreen *player = root.player();
    // The page, its player and one button are remembered to show later that they are the very same
    // objects, not rebuilt ones with new text.
    QQuickItem *page = root.top();
    QQuickItem *leave = root.find(QStringLiteral("leave"));
    ASSERT_TRUE(leave);
    const int gets = requestsFor("/media/clip.mp4");

    struct Label {
        const char *name, *english, *spanish;
    };
    // The ASSERT in here leaves just the lambda, so one missing label ends this round and the test
    // goes on. Comparing a QString with a char pointer reads the bytes as UTF-8, which is why the
    // accented Spanish texts match.
    const auto expectLabels = [&](std::initializer_list<Label> labels, bool spanish, const char *when) {
        for (const Label &label : labels) {
            QQuickItem *shown = root.find(QString::fromLatin1(label.name));
            ASSERT_TRUE(shown) << label.name << ", " << when;
            EXPECT_EQ(shown->property("label").toString(), spanish ? label.spanish : label.english)
                << label.name << ", " << when;
        }
    };
    const std::initializer_list<Label> full = {{"leave", "Back", "Atrás"},
                                               {"button_play", "Play / pause", "Reproducir / pausa"},
                                               {"button_subtitles", "Subtitles", "Subtítulos"},
                                               {"button_stats", "Stats", "Estadísticas"}};
    expectLabels(full, false, "the player in English");

    // There is no wait between the change and the check, so the labels have to be translated by
    // the time the call returns.
    setLanguage(QStringLiteral("es"));
    expectLabels(full, true, "the player after the change");
    EXPECT_EQ(root.top(), page) << "the same page, not a new one";
    EXPECT_EQ(root.player(), player);
    EXPECT_EQ(root.find(QStringLiteral("leave")), leave);
    EXPECT_EQ(requestsFor("/media/clip.mp4"), gets) << "the file was not opened again";

    player->press(QStringLiteral("mini"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.find(QStringLiteral("miniWindow")) != nullptr; }, 5000));
    QQuickItem *window = root.find(QStringLiteral("miniWindow"));
    // The play button is labelled by what it does next: the film is running, so it says "Pause",
    // whereas the full player's button has one label for both.
    const std::initializer_list<Label> mini = {{"mini_play", "Pause", "Pausa"},
                                               {"mini_mute", "Mute", "Silenciar"},
                                               {"mini_expand", "Full screen", "Pantalla completa"},
                                               {"mini_close", "Close mini player", "Cerrar minirreproductor"}};
    expectLabels(mini, true, "the mini window opened in Spanish");

    // Goes the other way while the window is open, so translation is tested in the mini window as
    // well as in the player.
    setLanguage(QStringLiteral("en"));
    expectLabels(mini, false, "the mini window back in English");
    EXPECT_EQ(root.find(QStringLiteral("miniWindow")), window) << "the same window";
    EXPECT_TRUE(m_playback->mini());
}

TEST_F(MiniOnScreen, WindowDocksOverTheScreenAndFollowsItsChannel)
{
    RootWindow root(states(),
                    "Text { anchors.centerIn: parent; text: \"A screen\"; color: \"white\"; font.pixelSize: 40 }\n");
    // The two-entry list is what next() steps through further down, starting from the first
    // channel.
    const MediaItemPtr one = channel(1), two = channel(2);
    ASSERT_TRUE(test::awaitTask(m_playback->playInMini(one, {one, two})));
    QQuickItem *shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = root.find(QStringLiteral("miniWindow"))) != nullptr; }, 5000));
    auto *video = qobject_cast<VideoOutput *>(root.find(QStringLiteral("miniVideo")));
    ASSERT_TRUE(video);
    // Waits for drawn frames, not just an open window, because the image checks below need a
    // picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->framesDrawn() > 2; }, 20000));

    // The expected box is at (968, 515.25): 12 pixels from the right edge and 76 from the bottom.
    // Its height of 168.75 is 300 * 9 / 16.
    const QRectF box(shown->x(), shown->y(), shown->width(), shown->height());
    EXPECT_EQ(box, QRectF(1280 - 300 - 12, 760 - 168.75 - 76, 300, 168.75)) << "bottom right, 300 wide";
    // The count is taken well inside the window, away from its border. The area is 260 by 89
    // pixels, which gives about 2600 samples, and more than 200 of them must be lit.
    const QImage image = test::grabWhen(
        root.view(),
        [&](const QImage &frame) { return litPixels(frame, box.toRect().adjusted(20, 30, -20, -50)) > 200; }, 20000);
    ASSERT_GT(litPixels(image, box.toRect().adjusted(20, 30, -20, -50)), 200) << "a frame of the stream";
    test::saveShot(image, QStringLiteral("mini-window"));

    EXPECT_EQ(root.find(QStringLiteral("miniTitle"))->property("text").toString(), "Channel 1 News");
    for (const char *name : {"mini_previous", "mini_next", "mini_play", "mini_mute", "mini_expand", "mini_close"}) {
        QQuickItem *button = root.find(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
    EXPECT_EQ(root.find(QStringLiteral("mini_close"))->property("label").toString(), "Close mini player");
    // The accent border runs along the left edge, half way down.
    const QRgb edge = image.pixel(static_cast<int>(box.x()) + 1, static_cast<int>(box.center().y()));
    // The pixel read is (969, 599), one column in from the left edge. The wide tolerance leaves
    // room for the border blending with what lies under it.
    EXPECT_LT(test::colourDistance(edge, ActiveTheme::instance()->accent().rgb()), 200)
        << QColor(edge).name().toStdString();

    MiniWindow *window = root.window();
    ASSERT_TRUE(window);
    // Dragged by the pointer towards the top left, it docks there once let go.
    QPoint at = box.center().toPoint() - QPoint(40, 20);
    // The press is at (1078, 580), inside the window. Twelve moves of (-70, -40) bring the pointer
    // to (238, 100), well into the top left quarter of the 1280 by 760 view.
    QTest::mousePress(&root.view(), Qt::LeftButton, {}, at);
    for (int step = 0; step < 12; ++step) {
        at -= QPoint(70, 40);
        QTest::mouseMove(&root.view(), at);
    }
    EXPECT_TRUE(window->dragging());
    QTest::mouseRelease(&root.view(), Qt::LeftButton, {}, at);
    // The docking side is decided on release, so these checks need no wait; the window's way to
    // the corner does.
    EXPECT_FALSE(window->dragging());
    EXPECT_FALSE(window->dockedRight());
    EXPECT_FALSE(window->dockedBottom());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->position() == QPointF(12, 12); }, 5000))
        << shown->x() << "," << shown->y();
    EXPECT_TRUE(m_playback->mini()) << "a drag is no tap";

    // The name changes at once, but the stream is requested a little later, so just the request is
    // waited for.
    window->next();
    EXPECT_EQ(window->name(), "Channel 2 News");
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("/2.m3u8") > 0; }, 10000)) << "played in the same engine";
    window->next();
    EXPECT_EQ(window->name(), "Channel 2 News") << "the last entry goes no further";
    // Read before the tap, because expanding hands the engine over to the full player.
    MpvEngine *engine = m_playback->miniEngine();
    // The point (112, 72) is inside the window, which now sits at (12, 12).
    QTest::mouseClick(&root.view(), Qt::LeftButton, {}, QPoint(12 + 100, 12 + 60)); // a tap expands
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 2 && root.player(); }, 5000));
    // The route must carry the channel reached with next(), not the one the window was opened
    // with.
    EXPECT_EQ(root.top()->property("args").toMap().value("title").toString(), "Channel 2 News");
    EXPECT_EQ(root.player()->engine(), engine);
    EXPECT_EQ(root.player()->title(), "Channel 2 News");
}

TEST_F(MiniOnScreen, FourPreviewTilesPlayAtOnce)
{
    // Two columns of 480 by 270 with 16 between make 976 by 556, so all four tiles fit in the
    // view. Each has a flat grey-blue placeholder whose colour the picture check below relies on.
    RootWindow root(states(),
                    "Grid { objectName: \"tiles\"; anchors.centerIn: parent; columns: 2; spacing: 16\n"
                    "  Repeater { model: 4\n"
                    "    LivePreview { required property int index; objectName: \"tile\" + index\n"
                    "      width: 480; height: 270; delay: 100\n"
                    "      Rectangle { anchors.fill: parent; color: \"#445566\" } } } }\n");
    QList<LivePreview *> models;
    for (int i = 0; i < 4; ++i) {
        QQuickItem *tile = root.find(QStringLiteral("tile%1").arg(i));
        ASSERT_TRUE(tile) << i;
        // Each tile gets a channel of its own, ids 1 to 4, and so a stream of its own.
        tile->setProperty("item", QVariant::fromValue(channel(i + 1)));
        auto *model = qobject_cast<LivePreview *>(tile->property("model").value<QObject *>());
        ASSERT_TRUE(model);
        // The test display has no window manager to hand the window the focus.
        model->onLifecycle(LifecycleState::resumed);
        models << model;
    }
    // The waits run one after another while all the tiles are loading, so a later one often has
    // little left to wait for.
    for (LivePreview *model : models)
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 30000));
    // A set drops repeats, so two tiles sharing an engine would leave fewer than four entries.
    QSet<MpvEngine *> engines;
    for (LivePreview *model : models)
        engines.insert(model->engine());
    EXPECT_EQ(engines.size(), 4) << "an engine per tile";

    // Worked out in scene coordinates, which are also the pixel coordinates used on the grabbed
    // frame.
    auto tileRect = [&](int i) {
        QQuickItem *tile = root.find(QStringLiteral("tile%1").arg(i));
        return tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())).toRect();
    };
    // The placeholder's grey-blue counts as lit too: look for the test picture's white and colours.
    auto picture = [&](const QImage &frame, int i) {
        // A sample must differ from the placeholder and also be lit. Brightness alone won't do, as
        // the placeholder's grey of 81 is over 40; difference alone would let a black, empty video
        // pass.
        int differs = 0;
        // The inset leaves 460 by 250 pixels, and a step of 4 gives 115 by 63, or 7245 samples.
        // The 300 asked for below are about 4 percent of them.
        const QRect r = tileRect(i).adjusted(10, 10, -10, -10);
        for (int y = r.top(); y <= r.bottom(); y += 4)
            for (int x = r.left(); x <= r.right(); x += 4)
                differs += test::colourDistance(frame.pixel(x, y), qRgb(0x44, 0x55, 0x66)) > 60
                    && qGray(frame.pixel(x, y)) > 40;
        return differs;
    };
    // One single frame has to show all four pictures. Tiles that took turns would not pass.
    const QImage image = test::grabWhen(
        root.view(),
        [&](const QImage &frame) {
            for (int i = 0; i < 4; ++i)
                if (picture(frame, i) < 300)
                    return false;
            return true;
        },
        30000);
    test::saveShot(image, QStringLiteral("live-previews"));
    // Checked again tile by tile on the image that was saved, so a failure names the tile that
    // stayed empty.
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(picture(image, i), 300) << "tile " << i << " shows its channel";
}

} // namespace
