// Casting from the full-screen player on the test display: the cast sheet lists two devices,
// casting to the receiver on 127.0.0.1 pauses the player with its notice and closes the sheet,
// and the sheet opened again shows the cast. With BRINTLE_SHOT_DIR set that sheet is saved as
// "cast-sheet".
#include "active_theme.h"
#include "navigation/navigator.h"
#include "screens/player/player_screen.h"
#include "services/cast/cast_service.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/fake_cast_receiver.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/ui_app_state.h"

#include <QCoro/QCoroTask>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Walks the item tree level by level from the window's content item and returns the first visible
// item with that name. A hidden item counts as absent, so the test can wait for nullptr to learn
// that a row has gone as well as for a row to appear.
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

// The members are built from top to bottom and destroyed in reverse. The receiver, the state, the
// settings and the playback come before the window, which holds pointers to the last three and so
// has to go first.
class PlayerCastOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no animation time, a sheet does not have to be waited for while it moves.
        ActiveTheme::instance()->setAnimationDuration(0);
        // The settings finish their init before the state is bound to them.
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        CastController &cast = CastController::instance();
        cast.setTimings(CastTimings{3000ms, 200ms});
        // A fixed answer takes the place of the network search: the fake receiver is first and
        // becomes device0, the made-up TV is second and becomes device1. The lambda holds this
        // fixture's address, so it must not stay in the controller after the test.
        cast.setSearch([this]() -> QCoro::Task<std::vector<CastDevice>> {
            co_return std::vector<CastDevice>{
                m_receiver.device(),
                CastDevice{QStringLiteral("TV-2"), QStringLiteral("Samsung TV - Bedroom"),
                           QStringLiteral("192.168.1.41"), 8009},
            };
        });
    }
    void TearDown() override
    {
        // The controller is one instance for the whole process. The cast is stopped while the
        // receiver still exists, and the real search is put back, since the one set in SetUp would
        // read a destroyed fixture.
        CastController &cast = CastController::instance();
        QCoro::waitFor(cast.stop());
        cast.setSearch([&cast] { return cast.searchNetwork(); });
    }

    QQuickItem *part(const QString &name) { return findItem(m_window.view(), name); }

    test::FakeCastReceiver m_receiver;
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    test::StackWindow m_window{{.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback}};
};

TEST_F(PlayerCastOnScreen, CastingPausesThePlayerAndClosesTheSheet)
{
    QTemporaryDir dir;
    // Sixty seconds at 5 frames a second leave the film still running when the cast begins. A key
    // frame at least every 25 frames means one in each 5 seconds.
    const auto made =
        test::runProgram("ffmpeg",
                         {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=5:duration=60", "-c:v",
                          "libx264", "-preset", "ultrafast", "-g", "25", dir.filePath("film.mp4")},
                         120s);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    test::HttpTestServer server;
    server.routes().set_mount_point("/films", dir.path().toStdString());
    server.listen();
    MediaItem item;
    item.id = QStringLiteral("77");
    item.name = QStringLiteral("The Long Test Film");
    item.kind = MediaKind::movie;
    const QString url = server.url("/films/film.mp4");
    item.url = url;
    item.poster = QStringLiteral("http://img.test/poster.jpg");
    ASSERT_TRUE(m_window.navigator().openPlayer({.item = makeItem(item)}));
    // Depth 2 is the window's first page with the player on top of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 5000));
    auto *player = qobject_cast<PlayerScreen *>(m_window.top()->property("model").value<QObject *>());
    ASSERT_TRUE(player);
    // The film must really be playing here, otherwise the later check that it is paused would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->started() && player->playing(); }, 20000));
    m_settings->set("controlsHideSecs", 0);

    // The map stays empty when no button has the id "cast", and the two expectations below then
    // fail on empty strings.
    QVariantMap castButton;
    for (const QVariant &button : player->buttons()) {
        if (button.toMap().value("id") == "cast")
            castButton = button.toMap();
    }
    EXPECT_EQ(castButton.value("label").toString(), "Cast to TV (experimental)");
    EXPECT_EQ(castButton.value("icon").toString(), "cast");

    player->press(QStringLiteral("cast"));
    // The second row is waited for, so the click comes when the search's answer is in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("device1") != nullptr; }, 5000));
    EXPECT_TRUE(player->sheetOpen());
    // The click needs window coordinates, so a point 40 right and 20 down inside the first row is
    // mapped to the scene.
    QTest::mouseClick(&m_window.view(), Qt::LeftButton, {}, part("device0")->mapToScene(QPointF(40, 20)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->sheetOpen(); }, 10000)) << "casting closed the sheet";
    EXPECT_EQ(player->toast(), "Casting. Playing here is paused.");
    // The notice is read at once, but the engine's pause is waited for because it may arrive
    // later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->playing(); }, 5000)) << "playing here paused";
    // The receiver gets its messages apart from what the sheet does. Waiting for a LOAD also makes
    // the call of first() below valid, which needs a list that is not empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_receiver.ofType(QStringLiteral("LOAD")).isEmpty(); }, 5000));
    const QJsonObject media = m_receiver.ofType(QStringLiteral("LOAD")).first().payload["media"].toObject();
    // The receiver is given the same address the player opened.
    EXPECT_EQ(media["contentId"].toString(), url);
    EXPECT_EQ(media["streamType"].toString(), "BUFFERED");
    EXPECT_EQ(media["metadata"].toObject()["title"].toString(), "The Long Test Film");

    // Opened again over the paused player, the sheet shows the cast to the first of two devices.
    player->press(QStringLiteral("cast"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("castingRow") != nullptr && part("device1") != nullptr; }, 5000));
    // A busy row that is merely hidden also ends this wait, because part() skips hidden items. The
    // picture below is then taken without it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("busyRow") == nullptr; }, 5000)) << "the search ended";
    EXPECT_EQ(part("castingTo")->property("text").toString(), "Casting to Chromecast - Living Room");
    EXPECT_TRUE(part("device0")->property("selected").toBool());
    const QImage image = test::grabSettled(m_window.view());
    test::saveShot(image, QStringLiteral("cast-sheet"));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->sheetOpen(); }, 5000));
}

} // namespace
