// Draws the update dialog on the test display in a dark and a light palette, over a local TLS
// download site: ready with its notes, downloading halfway, and failed on a bad signature. With
// BRINTLE_SHOT_DIR set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "support/gl_shots.h"
#include "support/release_keys.h"
#include "support/release_site.h"
#include "support/update_dialog_scene.h"

#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace brintle::test;

namespace {

// Opens the update dialog three times in one scene and checks single pixels of the grabbed frames
// against the palette's colours. The local site decides which phase is reached: left alone the
// dialog stays ready, a paused answer holds the download at half, and a bad signature makes it
// fail. Each dialog is closed, and its closing waited for, before the next one opens. The whole
// sequence runs once for each palette.
const QString kNotes = QStringLiteral("## What changed\r\n\r\n"
                                      "- **Faster** guide loading on large playlists\r\n"
                                      "- [Subtitle search](https://example.test/subtitles) remembers your language\r\n"
                                      "- Fixes for TV remotes in the player\r\n\r\n\r\n\r\n"
                                      "Thanks to everyone who reported issues.");

class UpdateDialogOnScreen : public ::testing::TestWithParam<UiLayout::Value>
{
protected:
    // The palette is chosen before anything is opened, since the test reads its expected colours
    // from the active theme.
    void SetUp() override { useTheme(GetParam(), false); }

    // Leaves the install options at their defaults, because no download here gets past the
    // signature check.
    [[nodiscard]] UpdateSetup setup()
    {
        UpdateSetup setup;
        setup.target = UpdateTarget::linux;
        setup.download = m_site.options(m_key.publicKey);
        setup.folder = m_downloads.filePath(QStringLiteral("update"));
        return setup;
    }

    // Takes the palette from the active theme, for example "update_ready_dark", so the two runs do
    // not overwrite each other's files.
    [[nodiscard]] QString shot(const char *phase) const
    {
        return QStringLiteral("update_%1_%2")
            .arg(QString::fromLatin1(phase),
                 ActiveTheme::instance()->dark() ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    // Turns a point of the item into a pixel of the frame. The frame is in device pixels, so scene
    // points are scaled first: at a ratio of 2 the scene point (10, 4) is read at pixel (20, 8).
    [[nodiscard]] QRgb pixelAt(const QImage &image, QQuickItem *item, QPointF point) const
    {
        const QPointF scene = item->mapToScene(point) * image.devicePixelRatio();
        return image.pixel(scene.toPoint());
    }

    // Presses the middle of the named button. A failed assertion leaves only this helper, not the
    // calling test.
    void click(const ShownUpdateDialog &shown, const QString &name)
    {
        QQuickItem *item = findItem(shown.item, name);
        ASSERT_TRUE(item && item->isVisible()) << name.toStdString();
        QTest::mouseClick(&m_scene.view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    KeyPair m_key;
    QTemporaryDir m_downloads;
    ReleaseSite m_site;
    PopupScene m_scene;
};

TEST_P(UpdateDialogOnScreen, ReadyDownloadingAndFailed)
{
    const QRgb accent = ActiveTheme::instance()->accent().rgb();
    const QRgb surface = ActiveTheme::instance()->surfaceHi().rgb();
    // Ten megabytes whose signature is no signature: halfway it pauses, at the end it is refused.
    m_site.publish(QByteArray(10485760, 'x'), QByteArray(64, 's'));

    ShownUpdateDialog ready =
        openUpdateDialog(m_scene, {QStringLiteral("2.0.0"), true, kNotes, m_site.assets()}, setup());
    ASSERT_TRUE(ready.controller);
    QQuickItem *updateNow = findItem(ready.item, QStringLiteral("updateNow"));
    const QImage readyShot = grabSettled(m_scene.view());
    saveShot(readyShot, shot("ready"));
    // The point lies 8 to the left of the content, where no text is drawn. The surface is one flat
    // colour there, so no difference is allowed.
    EXPECT_EQ(colourDistance(pixelAt(readyShot, findItem(ready.item, QStringLiteral("content")), {-8, 2}), surface), 0)
        << "the dialog is drawn in the palette's raised surface";
    // Sampled 4 below the top edge, away from the label in the middle, whose glyphs would give
    // another colour.
    EXPECT_LE(colourDistance(pixelAt(readyShot, updateNow, {updateNow->width() / 2, 4}), accent), 60)
        << "Update now is filled with the accent";
    EXPECT_TRUE(updateNow->hasActiveFocus());
    click(ready, QStringLiteral("later"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ready.closed; }));

    // 5242880 is half of the 10485760 published bytes. It has to be set before the click that
    // starts the download.
    m_site.answerNext({.pauseAt = 5242880});
    ShownUpdateDialog downloading =
        openUpdateDialog(m_scene, {QStringLiteral("2.0.0"), true, kNotes, m_site.assets()}, setup());
    ASSERT_TRUE(downloading.controller);
    click(downloading, QStringLiteral("updateNow"));
    // The site sends no more until it is told to, so the count stays at this value and the bar
    // stands still while the frame is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloading.controller->received() == 5242880; }, 30000));
    const QImage downloadingShot = grabSettled(m_scene.view());
    saveShot(downloadingShot, shot("downloading"));
    QQuickItem *bar = findItem(downloading.item, QStringLiteral("progressBar"));
    const qreal middle = bar->height() / 2;
    // The bar is read at a quarter and at three quarters of its width, well clear of the edge at
    // one half, so small differences in layout do not matter.
    EXPECT_LE(colourDistance(pixelAt(downloadingShot, bar, {bar->width() * 0.25, middle}), accent), 30)
        << "the first half of the bar is filled";
    EXPECT_GT(colourDistance(pixelAt(downloadingShot, bar, {bar->width() * 0.75, middle}), accent), 60)
        << "the second half is not";
    click(downloading, QStringLiteral("cancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return *downloading.closed; }));

    ShownUpdateDialog failed =
        openUpdateDialog(m_scene, {QStringLiteral("2.0.0"), true, kNotes, m_site.assets()}, setup());
    ASSERT_TRUE(failed.controller);
    click(failed, QStringLiteral("updateNow"));
    // No answer was prepared this time, so the whole archive arrives and the check of its 64
    // filler bytes as a signature fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.controller->phase() == UpdateController::Phase::Failed; }, 30000));
    const QImage failedShot = grabSettled(m_scene.view());
    saveShot(failedShot, shot("failed"));
    QQuickItem *close = findItem(failed.item, QStringLiteral("close"));
    EXPECT_TRUE(close->hasActiveFocus());
    EXPECT_TRUE(findItem(close, QStringLiteral("focusRing"))->isVisible()) << "Close shows the focus ring";
    QQuickItem *tryAgain = findItem(failed.item, QStringLiteral("tryAgain"));
    // Compared in scene coordinates, because each button's own x counts from its parent.
    EXPECT_LT(close->mapToScene({}).x(), tryAgain->mapToScene({}).x()) << "Try again stands at the right";
    click(failed, QStringLiteral("close"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return *failed.closed; }));
}

// The order of the values and the names below belong together: index 0 is marquee and named Dark,
// index 1 is daylight and named Light. A value added or moved needs the naming changed too.
INSTANTIATE_TEST_SUITE_P(Palettes, UpdateDialogOnScreen, ::testing::Values(UiLayout::marquee, UiLayout::daylight),
                         [](const ::testing::TestParamInfo<UiLayout::Value> &info) {
                             return info.index == 0 ? std::string("Dark") : std::string("Light");
                         });

} // namespace
