// The full-screen player's sheets and the shader screen on the test display: the audio sheet
// over a film with its check mark, the shader sheet switching a shader on while it stays open,
// the built-in shaders compiling and "warm" warming the picture, and the shader screen with its
// rows, drag, bin and add dialog. With BRINTLE_SHOT_DIR set the frames are also saved there.
#include "active_theme.h"
#include "navigation/navigator.h"
#include "screens/player/player_screen.h"
#include "screens/player/player_sheets.h"
#include "screens/settings/shader_screen.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/tracks_clip.h"
#include "support/ui_app_state.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Settings' pages are not the navigator's: the test shows the shader page on the stack itself.
bool pushView(QQuickItem *stack, const QByteArray &type)
{
    QQmlEngine *engine = qmlEngine(stack);
    auto *view = new QQmlComponent(engine, stack);
    // The component gets the stack as its parent, so it outlives this call and JavaScript's
    // garbage collector leaves it alone.
    view->setData("import Brintle\n" + type + " {}\n", QUrl());
    EXPECT_TRUE(view->isReady()) << view->errorString().toStdString();
    // The stack's push takes a varying number of arguments, so it is called through the JavaScript
    // engine with the stack itself as the instance.
    QJSValue script = engine->newQObject(stack);
    return script.property(QStringLiteral("push")).callWithInstance(script, {engine->newQObject(view)}).isObject();
}

// Searches level by level, root included, so the match nearest the root wins. It follows visual
// children, which also reaches items made by repeaters and views. The root must not be null; no
// match gives null.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> pending = {root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending += item->childItems();
    }
    return nullptr;
}

// The mean colour of the middle half of a frame.
struct Mean {
    double r = 0, g = 0, b = 0;
};
// Samples every third pixel both ways: a 320x180 frame is read from x 80 and y 45, 54 by 30
// samples. A frame without size leaves count at 0 and the means not a number, so a "greater than"
// check on them fails.
Mean meanOf(const QImage &image)
{
    Mean mean;
    int count = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 3) {
        for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 3) {
            const QRgb pixel = image.pixel(x, y);
            mean.r += qRed(pixel);
            mean.g += qGreen(pixel);
            mean.b += qBlue(pixel);
            ++count;
        }
    }
    return {mean.r / count, mean.g / count, mean.b / count};
}

// The film with its tracks, served on 127.0.0.1 for the whole test program.
class Clip
{
public:
    Clip()
    {
        // No clip is made when the temporary directory failed; ok() then stays false and
        // openFilm() reports it.
        m_ok = m_dir.isValid() && test::makeTracksClip(m_dir.path(), QStringLiteral("film.mkv"), 600, "320x180");
        m_server.routes().set_mount_point("/media", m_dir.path().toStdString());
        m_server.listen();
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString url() const { return m_server.url(QStringLiteral("/media/film.mkv")); }

private:
    // Declared before m_server, so the server is destroyed first and the directory with the film
    // is deleted only after it.
    QTemporaryDir m_dir;
    bool m_ok = false;
    test::HttpTestServer m_server;
};

Clip &clip()
{
    // Built on the first call and kept until the program ends, so the tests share one film instead
    // of each making its own.
    static Clip shared;
    return shared;
}

class SheetsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ActiveTheme::instance()->setAnimationDuration(0);
        // The settings must have finished loading before they are bound to the app state, so the
        // coroutine is waited for here.
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        m_settings->set("controlsHideSecs", 0);
    }

    // Opens the film one minute in, through the navigator, and returns its paused player, which
    // the caller does not own. The checks are EXPECTs because an ASSERT cannot return from a
    // function with a result; callers must therefore test for null.
    PlayerScreen *openFilm()
    {
        EXPECT_TRUE(clip().ok());
        MediaItem item = *test::film(test::nextId(), QStringLiteral("The Director's Cut"));
        item.url = clip().url();
        EXPECT_TRUE(m_window.navigator().openPlayer({.item = makeItem(item), .atMs = 60000}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 5000));
        QQuickItem *top = m_window.top();
        auto *player = top ? qobject_cast<PlayerScreen *>(top->property("model").value<QObject *>()) : nullptr;
        EXPECT_TRUE(player);
        if (!player)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->started(); }, 20000));
        // The four entries are Auto, Off and the film's two tracks, so this waits until the engine
        // has reported both.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->engine()->audioTracks().size() == 4; }, 10000));
        // A paused film keeps the same picture, so frames grabbed before and after a change can be
        // compared.
        test::awaitFuture(player->engine()->pause());
        return player;
    }

    QQuickItem *part(const QString &name) { return findItem(m_window.view().contentItem(), name); }
    // Looks the item up again on each pass, because sheet rows may not exist yet when the wait
    // begins. After five seconds it returns what the last pass found, which can be null or an item
    // still hidden.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                item = part(name);
                return item && item->isVisible() && item->height() > 0;
            },
            5000);
        return item;
    }
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        // The mouse event wants window coordinates, so the item's centre is mapped to the scene
        // first.
        QTest::mouseClick(&m_window.view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    [[nodiscard]] QStringList engineShaders(PlayerScreen *player)
    {
        // Asks mpv for its own list, so the tests see what reached the engine and not just what
        // the settings hold.
        return test::awaitFuture(player->engine()->getProperty("glsl-shaders")).toStringList();
    }

    // The order of these members matters: the settings use handles from m_ui, the playback points
    // to both, and the window to all three. They are destroyed in reverse, so nothing outlives
    // what it points to.
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    test::StackWindow m_window{{.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback}};
};

TEST_F(SheetsOnScreen, AudioSheetOverAFilmChecksTheSelectedTrack)
{
    PlayerScreen *player = openFilm();
    ASSERT_TRUE(player);
    // The check mark follows the engine's choice, so the sheet is opened only once track "1" is
    // selected. Rows 0 and 1 are Auto and Off, which puts that track on row 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->selectedAudioTrack() == "1"; }, 5000));
    player->press("audio");
    QQuickItem *director = shown("sheetRow2");
    ASSERT_TRUE(director);
    ASSERT_TRUE(m_window.focusReaches([&] { return director; })) << "the checked row has the focus";
    const QImage image = test::grabSettled(m_window.view());
    test::saveShot(image, QStringLiteral("player-audio-sheet"));
    EXPECT_EQ(part("sheetRow0")->property("label").toString(), "Auto");
    EXPECT_EQ(director->property("label").toString(), "Director · ENG");
    QQuickItem *check = findItem(director, "check");
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(findItem(part("sheetRow3"), "check")->isVisible());

    // Down goes from row 2 to row 3, the film's second track, and Return chooses it. Row 3 less
    // the two fixed rows is engine track "2".
    QTest::keyClick(&m_window.view(), Qt::Key_Down);
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->engine()->selectedAudioTrack() == "2"; }, 5000));
    EXPECT_FALSE(player->sheetOpen());
}

TEST_F(SheetsOnScreen, ShaderSheetSwitchesAtOnceAndStaysOpen)
{
    PlayerScreen *player = openFilm();
    ASSERT_TRUE(player);
    // With no shader at the start, the single entry expected later can come only from the click.
    EXPECT_TRUE(engineShaders(player).isEmpty());
    player->press("shaders");
    QQuickItem *warm = shown("shaderRow_warm");
    ASSERT_TRUE(warm);
    click(warm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineShaders(player).size() == 1; }, 5000));
    EXPECT_TRUE(engineShaders(player).first().contains("/warm")) << engineShaders(player).first().toStdString();
    EXPECT_EQ(m_settings->enabledShaders(), QStringList({"warm"}));
    EXPECT_TRUE(player->sheetOpen()) << "the sheet stays open";
    EXPECT_TRUE(part("shaderRow_warm")->isVisible());
    // The row is looked up again rather than reusing warm, since a change of settings may have
    // rebuilt the rows.
    click(part("shaderRow_warm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineShaders(player).isEmpty(); }, 5000));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->sheetOpen(); }, 5000));
}

TEST_F(SheetsOnScreen, BuiltInShadersCompileAndWarmWarmsThePicture)
{
    PlayerScreen *player = openFilm();
    ASSERT_TRUE(player);
    // The controls lie over the film and would otherwise add their own colours to the measured
    // frame.
    player->hideControls();
    auto *video = findItem(m_window.top(), "video");
    ASSERT_TRUE(video);
    // The first frames can be black, so it waits for a sum above 60 out of 765, about 20 for each
    // channel. The same limit is asserted afterwards in case the wait ran out.
    const QImage plain = test::grabWhen(
        m_window.view(),
        [](const QImage &frame) {
            const Mean m = meanOf(frame);
            return m.r + m.g + m.b > 60;
        },
        20000);
    const Mean before = meanOf(plain);
    ASSERT_GT(before.r + before.g + before.b, 60) << "a picture, not black";

    m_settings->setShaders({.enabled = QStringList{"warm"}});
    test::awaitTask(player->applyShaders());
    // Warmth is measured as red minus blue, compared with the same picture before. If the
    // difference was 10, it must now exceed 14, so a small rounding change does not count.
    const QImage warmed = test::grabWhen(
        m_window.view(),
        [&](const QImage &frame) { return meanOf(frame).r - meanOf(frame).b > before.r - before.b + 4; }, 10000);
    test::saveShot(warmed, QStringLiteral("player-warm"));
    const Mean after = meanOf(warmed);
    EXPECT_GT(after.r - after.b, before.r - before.b + 4) << "more red against blue";

    // The length of the log is noted here so that only lines added after switching on all four
    // shaders count as complaints.
    const QStringList before4 = player->engine()->recentLog();
    m_settings->setShaders({.enabled = QStringList{"sharpen", "vibrance", "warm", "grain"}});
    test::awaitTask(player->applyShaders());
    ASSERT_EQ(engineShaders(player).size(), 4);
    (void)test::grabSettled(m_window.view());
    // Shaders are compiled when a frame is drawn, so a grab and a short wait give errors time to
    // reach the log.
    QTest::qWait(500);
    const QStringList log = player->engine()->recentLog();
    for (const QString &line : log.mid(before4.size()))
        ADD_FAILURE() << "engine complained: " << line.toStdString();
}

TEST_F(SheetsOnScreen, ShaderScreenListsDragsDeletesAndAdds)
{
    // A second model without a page fills the settings before the screen opens. Its fixed clock
    // makes the new shader's id predictable, and add() returns an empty text on success.
    ShaderScreen seed;
    seed.setSettings(m_settings.get());
    seed.setClock([] { return qint64(1700000000000); });
    ASSERT_EQ(seed.add("My tint", "//!HOOK MAIN\n//!BIND HOOKED\nvec4 hook() { return HOOKED_tex(HOOKED_pos); }"), "");
    const QString custom = QStringLiteral("custom_1700000000000");
    seed.toggle("sharpen");

    ASSERT_TRUE(pushView(m_window.stack(), "ShaderScreen"));
    // The page must have stopped moving, or the positions worked out for the drag below would be
    // out of date.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_window.depth() == 2 && !m_window.stack()->property("busy").toBool(); }, 5000));
    QQuickItem *customRow = shown("shader_" + custom);
    ASSERT_TRUE(customRow);
    const QImage image = test::grabSettled(m_window.view());
    test::saveShot(image, QStringLiteral("shader-screen"));
    EXPECT_TRUE(shown("note"));
    EXPECT_TRUE(shown("addCustom"));
    for (const char *id : {"sharpen", "vibrance", "warm", "grain"}) {
        QQuickItem *row = part(QStringLiteral("shader_") + id);
        ASSERT_TRUE(row) << id;
        EXPECT_FALSE(findItem(row, "detail")->property("text").toString().isEmpty()) << id;
        EXPECT_FALSE(findItem(row, "delete")->isVisible()) << "no bin for a built-in";
    }
    EXPECT_EQ(findItem(customRow, "detail")->property("text").toString(), "Custom");
    EXPECT_TRUE(findItem(customRow, "delete")->isVisible());

    // Drag the last row's handle onto the first row.
    QQuickItem *handle = findItem(customRow, "handle");
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QQuickItem *first = part("shader_sharpen");
    const QPoint to = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
    QTest::mousePress(&m_window.view(), Qt::LeftButton, {}, from);
    // The pointer moves in eighths of the way, since a drag is recognised from movement and not
    // from one jump. Over 160 pixels each step is 20, and the eighth lands exactly on the target.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&m_window.view(), from + (to - from) * step / 8, 10);
    QTest::mouseRelease(&m_window.view(), Qt::LeftButton, {}, QPoint(from.x(), to.y()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings->shaderOrder().value(0) == custom; }, 5000));
    // Four built-in shaders and one custom make five, so the move neither lost nor doubled an
    // entry.
    EXPECT_EQ(m_settings->shaderOrder().size(), 5);

    // The custom shader is switched on before it is deleted, so that deleting must also take it
    // out of the enabled list. Only "sharpen", switched on by the seed, may remain.
    click(findItem(shown("shader_" + custom), "switch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings->enabledShaders().contains(custom); }, 5000));
    click(findItem(part("shader_" + custom), "delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings->customShaders().empty(); }, 5000));
    EXPECT_EQ(m_settings->enabledShaders(), QStringList({"sharpen"}));

    click(part("addCustom"));
    QQuickItem *source = shown("sourceField");
    ASSERT_TRUE(source);
    // This source has hook() but no //!HOOK line, so adding it must be refused with a notice and
    // nothing stored.
    source->setProperty("text", QStringLiteral("vec4 hook() { return vec4(1.0); }"));
    const QImage dialog = test::grabSettled(m_window.view());
    test::saveShot(dialog, QStringLiteral("shader-add-dialog"));
    click(part("add"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_window.notice() == "That does not look like an mpv hook shader (needs //!HOOK and hook())."; },
        5000));
    EXPECT_TRUE(m_settings->customShaders().empty());
}

} // namespace
