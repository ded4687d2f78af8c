// The control view's preview pane on the test display with the real engine, over the test
// provider on 127.0.0.1: the selected channel plays muted 600 ms after it was chosen, and the
// next channel focused starts over. With BRINTLE_SHOT_DIR set the frames are also saved there.
#include "engine_states.h"
#include "layouts/control_view.h"
#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"
#include "support/test_provider.h"
#include "support/ui_app_state.h"
#include "widgets/live_preview.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// The members are declared in the order they depend on each other. m_settings takes handles from
// m_ui, and m_playback keeps company with both through raw pointers, so it comes last and is
// destroyed first. Moving m_playback up would read m_settings before it is set.
class ControlOnScreen : public ::testing::Test
{
protected:
    // The settings finish init() before they are bound to the app state, and the library loads
    // after that. A failed ASSERT here makes GoogleTest skip the test body. The fade is set to 0
    // ms while the other timings keep their defaults.
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        test::useTheme(UiLayout::control, false);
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

    // Counts the logged "live" requests whose path holds the id between a slash and a dot. For id
    // 12 the part is "/12.", which matches "/12.ts" but neither "/112.ts" nor "/123.ts". Each
    // match adds 1, because the bool converts to int.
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

// Pixels of the area that moved away from the same area of `before`.
int changedPixels(const QImage &before, const QImage &after, QRect area)
{
    // Every fourth pixel is sampled in both directions, so a result of 300 stands for about 300 ×
    // 16 = 4800 pixels. The area is clipped to `after` alone, so `before` must be at least as
    // large. A sample must also be brighter than grey 40, so a pane that merely turned black
    // counts as unchanged.
    int changed = 0;
    area &= after.rect();
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4)
            changed +=
                test::colourDistance(before.pixel(x, y), after.pixel(x, y)) > 60 && qGray(after.pixel(x, y)) > 40;
    return changed;
}

} // namespace

// The steps build on each other: the window must be exposed and the rows built before focus can
// move, and the placeholder frame must be grabbed before the first row gets focus, or there is
// nothing to compare the picture with.
TEST_F(ControlOnScreen, ThePanePlaysTheFocusedChannelMutedAndRestartsOnTheNext)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Root.qml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport QtQuick.Controls\nimport Brintle\n"
               "Rectangle {\n  color: Theme.bg\n  required property QtObject settings\n"
               "  required property QtObject app\n"
               "  StackView { objectName: \"stack\"; anchors.fill: parent\n"
               "    initialItem: ControlView { objectName: \"control\"; kind: \"live\";"
               " appState: app; settings: settings } }\n"
               "  PopupLayer { anchors.fill: parent }\n}\n");
    // Closing flushes the buffered text to disk, so the view reads the whole file in setSource().
    file.close();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The states and the initial properties go in before setSource(), which creates the root
    // object. That root declares `settings` and `app` as required, so creation fails without them.
    provideStates(*view.engine(), {.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(m_settings.get())},
                               {QStringLiteral("app"), QVariant::fromValue(&m_ui.state())}});
    view.setSource(QUrl::fromLocalFile(path));
    ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto *control = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("control"));
    ASSERT_NE(control, nullptr);
    auto *model = qobject_cast<ControlViewModel *>(control->property("model").value<QObject *>());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->wide());
    auto *tile = control->findChild<QQuickItem *>(QStringLiteral("livePreview"));
    ASSERT_NE(tile, nullptr);
    auto *preview = qobject_cast<LivePreview *>(tile->property("model").value<QObject *>());
    ASSERT_NE(preview, nullptr);
    auto *rows = control->findChild<QQuickItem *>(QStringLiteral("channelRows"));
    ASSERT_NE(rows, nullptr);
    // itemAtIndex gives null for a row whose delegate is not built yet, and `row` also stays null
    // if the call fails. Callers therefore wait for a row before they focus it.
    auto rowAt = [&](int index) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        return row;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowAt(1) != nullptr; }, 10000));

    // The pane's picture box in window coordinates, pulled in by 8 pixels at the sides and bottom
    // and by 30 at the top, so that its borders stay out of the pixel count.
    const QRect picture = [&] {
        auto *box = control->findChild<QQuickItem *>(QStringLiteral("picture"));
        return box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toRect().adjusted(8, 30, -8, -8);
    }();
    const QImage placeholder = view.grabWindow();

    rowAt(0)->forceActiveFocus();
    EXPECT_EQ(model->selectedIndex(), 0);
    const MediaItemPtr first = model->selectedItem();
    EXPECT_EQ(preview->item().value<MediaItemPtr>(), first);
    EXPECT_EQ(preview->delay(), 600);
    // The test display has no window manager to hand the window the focus: the application comes
    // to the foreground here, and the delay starts.
    QElapsedTimer clock;
    // The clock starts before the call that starts the delay. Started afterwards, it could read
    // slightly under 600 ms although the preview had waited in full.
    clock.start();
    preview->onLifecycle(LifecycleState::resumed);
    EXPECT_TRUE(preview->waiting());
    EXPECT_FALSE(preview->playing()) << "nothing opens before the delay";
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->playing(); }, 30000));
    EXPECT_GE(clock.elapsed(), 600);
    ASSERT_NE(preview->engine(), nullptr);
    EXPECT_EQ(preview->engine()->volume(), 0) << "muted";
    EXPECT_GT(requestsFor(first->id), 0);
    // The picture is awaited separately from playing(), since an engine that reports playing does
    // not by itself prove that the pane shows a frame.
    const QImage playing = test::grabWhen(
        view, [&](const QImage &frame) { return changedPixels(placeholder, frame, picture) >= 300; }, 30000);
    test::saveShot(playing, QStringLiteral("control-preview"));
    EXPECT_GE(changedPixels(placeholder, playing, picture), 300) << "the channel's picture in the pane";

    // The next row: the pane follows, the preview waits its delay again and opens that channel.
    rowAt(1)->forceActiveFocus();
    EXPECT_EQ(model->selectedIndex(), 1);
    const MediaItemPtr second = model->selectedItem();
    ASSERT_NE(second, first);
    EXPECT_EQ(preview->item().value<MediaItemPtr>(), second);
    EXPECT_TRUE(preview->waiting()) << "a new channel starts over";
    // Both conditions are needed: playing() alone does not tell which channel is open, while a
    // request with the second id does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor(second->id) > 0 && preview->playing(); }, 30000));
    EXPECT_EQ(preview->engine()->volume(), 0);
}
