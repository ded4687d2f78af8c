// The guide preview on the test display with the real engine over the test provider on
// 127.0.0.1: a channel starts playing in the video box only once it has stayed 600 ms, and
// channels passed on within that time open no stream at all. With BRINTLE_SHOT_DIR set the frame
// is also saved there.
#include "engine_states.h"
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

#include <QDateTime>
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

// Pixels of a region that are clearly not black.
int litPixels(const QImage &image, QRect area)
{
    int lit = 0;
    // Clipping to the image keeps pixel() inside its valid range when the area reaches past the
    // frame. Both loops step by three, so the result counts about one pixel in nine: 400 lit
    // samples stand for some 3600 pixels.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

// Puts a preview in a real window and keeps two handles to it: the QML item, which takes the
// channel, and the model behind its live picture, which tells whether it is waiting or playing.
// The provider's request log is the independent witness of what was opened.
class PreviewOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        test::useTheme(UiLayout::marquee, false);
        // Blocks until the settings are initialised, so that binding them and writing the guide
        // view come after it.
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        // Theater: the box is black, so any lit pixel in it is the picture.
        m_settings->set(QStringLiteral("guideView"), QStringLiteral("theater"));
        setEngineReady(true);
        // Only the fade is replaced. The delay before a stream opens keeps its default, since that
        // is what the tests measure.
        m_playback.setTimings([] {
            PlaybackTimings timings;
            timings.previewFade = 0ms;
            return timings;
        }());

        // The view loads its root from a URL, so the small QML scene is written to a temporary
        // file, which must be closed before it is read.
        const QString path = m_dir.filePath(QStringLiteral("Root.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Brintle\n"
                   "Rectangle { color: \"#20304a\"\n"
                   "  GuidePreview { objectName: \"preview\"; width: parent.width\n"
                   "    appState: AppState; settings: SettingsState }\n"
                   "}\n");
        file.close();
        // The import path and the state objects have to be in place before setSource, because
        // loading resolves the imports and evaluates the bindings to AppState and SettingsState.
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        provideStates(*m_view.engine(), {.app = &m_ui.state(), .settings = m_settings.get(), .playback = &m_playback});
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl::fromLocalFile(path));
        m_view.resize(1280, 760);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        // A QML error leaves the root object null; the first error message is then printed with
        // the failure.
        ASSERT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
        m_preview = find(QStringLiteral("preview"));
        ASSERT_TRUE(m_preview);
        // The cast gives null when the property holds another type, and the assertion below stops
        // the test there.
        m_live = qobject_cast<LivePreview *>(find(QStringLiteral("livePreview"))->property("model").value<QObject *>());
        ASSERT_TRUE(m_live);
        // The test display has no window manager to hand the window the focus.
        m_live->onLifecycle(LifecycleState::resumed);
    }

    // Walks the visual tree level by level from the content item and returns the first item with
    // that object name, or null when there is none.
    [[nodiscard]] QQuickItem *find(const QString &name) const
    {
        QList<QQuickItem *> pending = {m_view.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name)
                return item;
            pending += item->childItems();
        }
        return nullptr;
    }

    // Copies a built item and points it at the provider, with the id as the playlist's file name.
    // firstRequestFor searches the request log for that same name.
    MediaItemPtr channel(int id)
    {
        MediaItem item = *test::channel(QString::number(id), QStringLiteral("Channel %1").arg(id));
        item.url = m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/"
            + QString::number(id) + ".m3u8";
        return makeItem(item);
    }

    void show(const MediaItemPtr &item) { m_preview->setProperty("channel", QVariant::fromValue(item)); }

    // The first request for a channel's stream, in epoch milliseconds; 0 when there was none.
    std::int64_t firstRequestFor(int id)
    {
        // The leading slash keeps ids apart: "/1.m3u8" is not found in "/11.m3u8".
        const std::string part = "/" + std::to_string(id) + ".m3u8";
        for (const auto &request : m_provider.server().requests())
            if (request.path.find(part) != std::string::npos)
                return request.epochMs;
        return 0;
    }

    // The order of these members matters: playback is built from the settings and the app state,
    // so it follows them. Destruction runs backwards, so the view and its bindings go before the
    // objects they read.
    test::InProcessProvider m_provider;
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    QTemporaryDir m_dir;
    QQuickView m_view;
    QQuickItem *m_preview = nullptr;
    LivePreview *m_live = nullptr;
};

TEST_F(PreviewOnScreen, PlaysOnceAChannelStaysForTheDelay)
{
    // Taken before the channel is shown, so the measured time covers the whole stay.
    const qint64 shownAt = QDateTime::currentMSecsSinceEpoch();
    show(channel(1));
    QTest::qWait(250);
    EXPECT_EQ(firstRequestFor(1), 0) << "nothing opens before the delay";
    EXPECT_TRUE(m_live->waiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_live->playing(); }, 30000));
    // Ten milliseconds under the 600 leave room for timer and clock rounding.
    EXPECT_GE(firstRequestFor(1) - shownAt, 590);

    QQuickItem *box = find(QStringLiteral("videoBox"));
    ASSERT_TRUE(box);
    // The box is measured in its own coordinates; the grabbed frame is indexed by those of the
    // window.
    const QRect area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toRect();
    // 1280 less 20 on either side gives 1240.
    EXPECT_DOUBLE_EQ(box->width(), 1240) << "theater spans the panel";
    // Playing alone does not prove a picture, so frames are grabbed until enough of the box is
    // lit. The area is drawn in from the edges, most at the top, so that what lies along the
    // border is not counted.
    const QImage image = test::grabWhen(
        m_view, [&](const QImage &frame) { return litPixels(frame, area.adjusted(8, 30, -8, -8)) > 400; }, 30000);
    EXPECT_GT(litPixels(image, area.adjusted(8, 30, -8, -8)), 400) << "a frame of the stream in the box";
    test::saveShot(image, QStringLiteral("guide-preview-theater"));
}

TEST_F(PreviewOnScreen, ChannelsPassedWithinTheDelayOpenNothing)
{
    QElapsedTimer passing;
    passing.start();
    show(channel(1));
    QTest::qWait(250);
    show(channel(2));
    QTest::qWait(250);
    // The two waits come to about 500 ms. Staying under 600 in total also bounds each single stay,
    // so a slow machine fails here with its own message instead of looking like a stream opened
    // too early.
    ASSERT_LT(passing.elapsed(), 600) << "the machine was too slow to pass within the delay";
    show(channel(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_live->playing(); }, 30000));
    // These counts are read only after channel 3 plays, by which time the delays of channels 1 and
    // 2 would have run out too. Zero therefore means they were dropped, not that they are still
    // pending.
    EXPECT_GT(firstRequestFor(3), 0);
    EXPECT_EQ(firstRequestFor(1), 0);
    EXPECT_EQ(firstRequestFor(2), 0);
}

} // namespace
