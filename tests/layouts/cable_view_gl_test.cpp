// The cable picture and the lounge stage on the test display with the real engine, over the test
// provider on 127.0.0.1: the current channel plays muted 600 ms after the home showed it, and a
// step opens the next channel in place of the first. With BRINTLE_SHOT_DIR set the frames are
// also saved there.
#include "engine_states.h"
#include "layouts/cable_view.h"
#include "layouts/lounge_view.h"
#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/home_window.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"
#include "support/test_provider.h"
#include "support/ui_app_state.h"
#include "widgets/live_preview.h"

#include <QElapsedTimer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

class ZapOnScreen : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        test::useTheme(UiLayout::fromKey(QString::fromLatin1(GetParam())), false);
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        QCoro::waitFor(m_ui.load(m_provider));
        setEngineReady(true);
        m_playback.setTimings([] {
            PlaybackTimings timings;
            timings.previewFade = 0ms;
            return timings;
        }());
    }

    int requestsFor(const QString &channelId)
    {
        const std::string part = "/" + channelId.toStdString() + ".";
        int n = 0;
        for (const auto &request : m_provider.server().requests())
            n += request.route == "live" && request.path.find(part) != std::string::npos;
        return n;
    }

    test::InProcessProvider m_provider;
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
};

// Pixels of the area that moved away from the same area of `before` and are not dark.
int changedPixels(const QImage &before, const QImage &after, QRect area)
{
    int changed = 0;
    area &= after.rect();
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4)
            changed +=
                test::colourDistance(before.pixel(x, y), after.pixel(x, y)) > 60 && qGray(after.pixel(x, y)) > 40;
    return changed;
}

} // namespace

TEST_P(ZapOnScreen, TheCurrentChannelPlaysMutedAndAStepOpensTheNext)
{
    const QString layout = QString::fromLatin1(GetParam());
    test::HomeWindow window(layout, {.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback});
    QQuickItem *home = window.home();
    ASSERT_NE(home, nullptr);
    auto *tile = window.part(QStringLiteral("livePreview"));
    ASSERT_NE(tile, nullptr);
    auto *preview = qobject_cast<LivePreview *>(tile->property("model").value<QObject *>());
    ASSERT_NE(preview, nullptr);
    auto *model = home->property("model").value<QObject *>();
    const auto current = [&] { return model->property("channel").value<MediaItemPtr>(); };
    const auto step = [&] {
        if (auto *cable = qobject_cast<CableHomeModel *>(model))
            cable->step(1);
        else
            qobject_cast<LoungeHomeModel *>(model)->select(1);
    };

    const QRect area =
        tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())).toRect().adjusted(8, 8, -8, -8);
    const QImage placeholder = window.view().grabWindow();
    const MediaItemPtr first = current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(preview->item().value<MediaItemPtr>(), first);
    EXPECT_EQ(preview->delay(), 600);
    // The test display has no window manager to hand the window the focus: the application comes
    // to the foreground here, and the delay starts.
    QElapsedTimer clock;
    clock.start();
    preview->onLifecycle(LifecycleState::resumed);
    EXPECT_FALSE(preview->playing()) << "nothing opens before the delay";
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->playing(); }, 30000));
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_EQ(preview->engine()->volume(), 0) << "muted";
    EXPECT_GT(requestsFor(first->id), 0);
    const QImage playing = test::grabWhen(
        window.view(), [&](const QImage &frame) { return changedPixels(placeholder, frame, area) >= 300; }, 30000);
    test::saveShot(playing, layout + QStringLiteral("-preview"));
    EXPECT_GE(changedPixels(placeholder, playing, area), 300) << "the channel's picture";

    step();
    const MediaItemPtr second = current();
    ASSERT_NE(second, first);
    EXPECT_EQ(preview->item().value<MediaItemPtr>(), second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor(second->id) > 0 && preview->playing(); }, 30000));
    EXPECT_EQ(preview->engine()->volume(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_provider.server().inFlight("live").now <= 1; }, 10000))
        << "the first channel's stream is closed";
}

INSTANTIATE_TEST_SUITE_P(Homes, ZapOnScreen, ::testing::Values("cable", "lounge"));
