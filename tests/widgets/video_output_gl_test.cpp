// Real frames from the real engine in a Qt Quick scene on the test display.
#include "support/mpv_test_util.h"
#include "support/test_provider.h"

#include "widgets/video_output.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

using namespace brintle;

using namespace brintle::test;

namespace {

// Share of sampled pixels in the rectangle that are clearly not black.
double litShare(const QImage &image, const QRect &area)
{
    int lit = 0;
    int total = 0;
    // The 2-pixel inset keeps edge blending and rounding out of the sample, and a step of 3 thins
    // it: a 320x180 area gives 105 columns by 59 rows, 6195 samples.
    for (int y = area.top() + 2; y < area.bottom() - 2; y += 3) {
        for (int x = area.left() + 2; x < area.right() - 2; x += 3) {
            const QRgb p = image.pixel(x, y);
            // One channel above 40 is enough, so pure blue counts as lit while near-black noise
            // does not.
            lit += qRed(p) > 40 || qGreen(p) > 40 || qBlue(p) > 40;
            ++total;
        }
    }
    // An area too small for the insets yields no samples and counts as unlit instead of dividing
    // by zero.
    return total ? double(lit) / total : 0;
}

// Counts exact path matches in the server's request list, so a reopened stream shows up as a
// higher count between two calls.
int requestsFor(InProcessProvider &provider, const std::string &path)
{
    int count = 0;
    for (const auto &request : provider.server().requests())
        count += request.path == path;
    return count;
}

class VideoOutputTest : public ::testing::Test
{
protected:
    // Qt needs the graphics API chosen before the first QQuickWindow exists. Suite setup runs
    // before a fixture, and so its window member, is constructed.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }

    void SetUp() override
    {
        ASSERT_TRUE(provider.started());
        window.resize(700, 200);
        // An item that draws nothing lets this colour through, which litShare reads as unlit.
        window.setColor(Qt::black);
        for (VideoOutput *item : {&first, &second}) {
            item->setParentItem(window.contentItem());
            item->setSize(QSizeF(320, 180));
        }
        // Starts 40 units right of the first item's edge at 320 and ends at 680, inside the
        // 700-wide window, so the two sampled areas never overlap.
        second.setX(360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Counts from the frames already drawn at the call, so earlier frames cannot satisfy the wait.
    // Gives false after 20 seconds.
    bool waitFrames(VideoOutput &item, int frames)
    {
        const int start = item.framesDrawn();
        return QTest::qWaitFor([&] { return item.framesDrawn() >= start + frames; }, 20000);
    }

    // Grabbed images are in device pixels while items use logical units. At a ratio of 2 the
    // second item's area starts at x 720 and measures 640x360.
    [[nodiscard]] QRect areaOf(const VideoOutput &item) const
    {
        const qreal ratio = window.devicePixelRatio();
        return QRect(QPoint(int(item.x() * ratio), int(item.y() * ratio)), QSize(int(320 * ratio), int(180 * ratio)));
    }

    InProcessProvider provider;
    QQuickWindow window;
    VideoOutput first;
    VideoOutput second;
};

} // namespace

TEST_F(VideoOutputTest, ProgressiveFilePlaysMovesToAnotherItemWithoutReopeningAndEnds)
{
    auto engine = makeTestEngine();
    ASSERT_TRUE(engine);
    first.setEngine(engine.get());
    awaitFuture(engine->open(provider.baseUrl() + "/media/clip.mp4"));
    awaitFuture(engine->setPaused(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->position() > 0.5; }, 20000));
    ASSERT_TRUE(waitFrames(first, 3));
    const QImage before = window.grabWindow();
    EXPECT_GT(litShare(before, areaOf(first)), 0.5) << "a decoded frame, not black";
    // Taken once playback runs, as a baseline: one playback may need several requests, so the
    // later check compares counts instead of expecting exactly one.
    const int fileRequests = requestsFor(provider, "/media/clip.mp4");
    EXPECT_GE(fileRequests, 1);

    const double positionAtMove = engine->position();
    // Nothing is called on the first item; handing the engine to the second must detach it there.
    second.setEngine(engine.get());
    EXPECT_EQ(first.engine(), nullptr) << "one picture per engine";
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->position() > positionAtMove + 0.5; }, 20000));
    ASSERT_TRUE(waitFrames(second, 3));
    const QImage after = window.grabWindow();
    EXPECT_GT(litShare(after, areaOf(second)), 0.5);
    EXPECT_LT(litShare(after, areaOf(first)), 0.05) << "the old item no longer shows it";
    EXPECT_EQ(requestsFor(provider, "/media/clip.mp4"), fileRequests) << "the stream was not opened again";

    awaitFuture(engine->seek(5.5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->eofReached(); }, 20000)) << "end of file reported";
}

TEST_F(VideoOutputTest, HlsStreamPlays)
{
    auto engine = makeTestEngine();
    ASSERT_TRUE(engine);
    first.setEngine(engine.get());
    awaitFuture(engine->open(provider.baseUrl() + "/media/vod.m3u8"));
    awaitFuture(engine->setPaused(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->position() > 1.0; }, 20000));
    ASSERT_TRUE(waitFrames(first, 3));
    EXPECT_GT(litShare(window.grabWindow(), areaOf(first)), 0.5);
}

TEST_F(VideoOutputTest, EngineDestroyedWhileShownLeavesTheItemBlack)
{
    auto engine = makeTestEngine();
    first.setEngine(engine.get());
    awaitFuture(engine->open(provider.baseUrl() + "/media/clip.ts"));
    awaitFuture(engine->setPaused(false));
    ASSERT_TRUE(waitFrames(first, 3));
    // The item still holds the engine here and has to drop its pointer by itself.
    engine.reset();
    EXPECT_EQ(first.engine(), nullptr);
    // Repainting takes time, so the window is grabbed repeatedly. The wait's result is ignored
    // because the last grab stays here for the check below.
    QImage after;
    (void)QTest::qWaitFor(
        [&] {
            after = window.grabWindow();
            return litShare(after, areaOf(first)) < 0.05;
        },
        5000);
    EXPECT_LT(litShare(after, areaOf(first)), 0.05);
}
