// Draws a screen of every control on the test display: in TV mode on a dark and on a light
// palette, and on the desktop with a confirmation open. With BRINTLE_SHOT_DIR set the frames
// are also saved there as PNG files.
#include "active_theme.h"
#include "controls/confirm_dialog.h"
#include "controls/tv.h"
#include "support/await_task.h"
#include "support/gl_shots.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>

using namespace brintle;

namespace {

// Shows the QML scene in a real window and judges it by the pixels of grabbed frames. The theme is
// shared by the whole process, so each test picks its own before it looks at anything.
class ControlsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setTitle(QStringLiteral("Brintle controls test"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Loaded from the source folder, not from the resources, so the source tree must be
        // present when the test runs.
        m_view->setSource(
            QUrl::fromLocalFile(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/qml/controls/ControlsScene.qml")));
        // A QML error leaves no root object, and the helpers below all go through it; the first
        // error is printed as the reason.
        ASSERT_NE(m_view->rootObject(), nullptr) << m_view->errors().value(0).toString().toStdString();
        m_view->resize(1600, 900);
        m_view->show();
        // Grabs and key presses need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void TearDown() override
    {
        // The window goes first, so no scene is left to react when the theme returns to the
        // default for the next test.
        m_view.reset();
        test::useTheme(UiLayout::marquee, false);
    }

    [[nodiscard]] QQuickItem *root() const { return m_view->rootObject(); }
    // Gives null when the scene has no such property or it holds something other than an item.
    [[nodiscard]] QQuickItem *item(const char *alias) const { return root()->property(alias).value<QQuickItem *>(); }
    // Calls the scene's own `tile` function. QML functions without declared types take and return
    // QVariant, and if the call fails the result is null.
    [[nodiscard]] QQuickItem *tile(int index) const
    {
        QVariant found;
        QMetaObject::invokeMethod(root(), "tile", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, index));
        return found.value<QQuickItem *>();
    }
    // Empty when nothing has the focus, so comparing it with a name simply fails.
    [[nodiscard]] QString focusedName() const
    {
        QQuickItem *focused = m_view->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }

    // Moves the focus with the arrow keys from the first tile to the middle one.
    void focusMiddleTile()
    {
        // Right and then Down lead from tile 0 to tile 4, as in rows of three: 0 + 1 + 3. A failed
        // assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(tile(0));
        tile(0)->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Right);
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        ASSERT_EQ(focusedName(), QStringLiteral("tile4"));
    }

    // Grabs once the frame of `surface` has its colour `want` and, when `around` is given, something
    // other than that background glows just outside it.
    QImage grabWithFrame(const QQuickItem *surface, QRgb want, std::optional<QRgb> around = std::nullopt)
    {
        // Colours count as equal within a distance of 40, since edges are blended. The glow must
        // differ from the background by more than 12. The tests measure the returned image again,
        // so a failure shows the actual distances.
        return test::grabWhen(*m_view, [&](const QImage &image) {
            const auto [frame, outside] = frameAndOutside(image, surface);
            return test::colourDistance(frame, want) < 40 && (!around || test::colourDistance(outside, *around) > 12);
        });
    }

    // The colour in the middle of the left side of the frame of `surface`, and just outside it.
    static std::pair<QRgb, QRgb> frameAndOutside(const QImage &image, const QQuickItem *surface)
    {
        const QRectF r = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        // The frame is 3 units wide and grows with the item. A 200-wide tile drawn 210 wide has
        // scale 1.05 and a frame of 3.15, sampled 1.575 inside the edge. Scene positions serve
        // directly as pixel positions, so the grab needs one pixel per unit.
        const double frame = 3 * r.width() / surface->width();
        const int y = int(r.center().y());
        return {image.pixel(int(r.left() + frame / 2), y), image.pixel(int(r.left() - 6), y)};
    }

    std::unique_ptr<QQuickView> m_view;
};

TEST_F(ControlsOnScreen, TvDarkWhiteFrameWithGlowOverADimmedSheet)
{
    test::useTheme(UiLayout::marquee, true);
    root()->setProperty("tv", true);
    item("chips")->setProperty("selected", 3);
    focusMiddleTile();
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::marquee);

    auto *sheet = root()->property("sheet").value<QObject *>();
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    // The open sheet takes the focus from the tile; its frame can be measured only once that has
    // happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("sheetFirst"); }, 3000));
    // The glow is compared with the surface colour, not the background, because the sheet lies
    // behind this item.
    const QImage image = grabWithFrame(item("sheetFirst"), qRgb(255, 255, 255), p.surface.rgb());
    test::saveShot(image, QStringLiteral("controls-tv-dark"));

    const auto [frame, outside] = frameAndOutside(image, item("sheetFirst"));
    EXPECT_LT(test::colourDistance(frame, qRgb(255, 255, 255)), 40) << "white frame";
    EXPECT_GT(test::colourDistance(outside, p.surface.rgb()), 12) << "the accent glow around it";
    EXPECT_EQ(item("field")->property("showsBox").toBool(), true) << "the field shows its display box";
    const QPoint corner(4, 4);
    // Marquee's background, 0x0B0B12, has a grey value of 12, so the dimmed corner must come out
    // at 11 or less.
    EXPECT_LT(qGray(image.pixel(corner)), qGray(p.bg.rgb())) << "the screen behind is dimmed";
}

TEST_F(ControlsOnScreen, TvLightFrameInTheTextColour)
{
    test::useTheme(UiLayout::tonight, true);
    root()->setProperty("tv", true);
    focusMiddleTile();
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::tonight);
    const QImage image = grabWithFrame(tile(4), p.text.rgb(), p.bg.rgb());
    test::saveShot(image, QStringLiteral("controls-tv-light"));

    // The test makes sense only on a light palette, where the frame takes the text colour instead
    // of white.
    ASSERT_FALSE(p.isDark());
    const auto [frame, outside] = frameAndOutside(image, tile(4));
    EXPECT_LT(test::colourDistance(frame, p.text.rgb()), 40) << "frame in the palette's text colour";
    EXPECT_GT(test::colourDistance(outside, p.bg.rgb()), 12) << "glow";
}

TEST_F(ControlsOnScreen, DesktopAccentFrameAndConfirmationWithCancelFocused)
{
    test::useTheme(UiLayout::marquee, false);
    focusMiddleTile();
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::marquee);
    // No surrounding colour is passed: the desktop has no glow, so waiting for one would never
    // succeed.
    QImage image = grabWithFrame(tile(4), p.accent.rgb());
    test::saveShot(image, QStringLiteral("controls-desktop"));

    const auto [frame, outside] = frameAndOutside(image, tile(4));
    EXPECT_LT(test::colourDistance(frame, p.accent.rgb()), 40) << "accent frame";
    EXPECT_LT(test::colourDistance(outside, p.bg.rgb()), 6) << "no glow";

    // The task is kept, not awaited, so that the test can press keys while the dialog is open. Its
    // answer is collected after Escape.
    QCoro::Task<bool> asked =
        confirmDialog(root(), QStringLiteral("Remove \"Home\"?"),
                      QStringLiteral("The saved login is deleted from this device."), QStringLiteral("Remove"));
    // The focus starts on the harmless choice, so pressing Enter at once would not confirm the
    // removal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("cancel"); }, 3000));
    image = test::grabSettled(*m_view);
    test::saveShot(image, QStringLiteral("controls-desktop-confirm"));
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    EXPECT_FALSE(test::awaitTask(std::move(asked)));
    EXPECT_EQ(focusedName(), QStringLiteral("tile4")) << "back on the control that had the focus";
}

// A desktop button shows where the keyboard is: an accent ring just outside it, which a click
// takes away and the next key brings back.
TEST_F(ControlsOnScreen, DesktopButtonRingFollowsTheKeyboardNotThePointer)
{
    test::useTheme(UiLayout::marquee, false);
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::marquee);
    QQuickItem *button = item("countButton");
    ASSERT_TRUE(button);
    const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    // Samples 3 pixels outside the left edge at mid-height, where the ring is drawn.
    const auto ringAt = [&](const QImage &image) { return image.pixel(int(r.left()) - 3, int(r.center().y())); };
    const auto ringShown = [&](const QImage &image) {
        return test::colourDistance(ringAt(image), p.accent.rgb()) < 60;
    };

    // The reason matters: focus that arrives by Tab counts as keyboard use and shows the ring.
    button->forceActiveFocus(Qt::TabFocusReason);
    QImage image = test::grabWhen(*m_view, ringShown);
    test::saveShot(image, QStringLiteral("controls-desktop-button-ring"));
    EXPECT_TRUE(ringShown(image)) << "an accent ring around the focused button";

    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, r.center().toPoint());
    EXPECT_EQ(root()->property("buttonClicks").toInt(), 1);
    // The button still has the focus after the click, so the missing ring is due to the pointer
    // and not to lost focus.
    EXPECT_TRUE(button->hasActiveFocus());
    image = test::grabWhen(*m_view, [&](const QImage &i) { return !ringShown(i); });
    EXPECT_LT(test::colourDistance(ringAt(image), p.bg.rgb()), 20) << "no ring after a click";

    // Return presses the button as well, so one key both raises the count to 2 and brings the ring
    // back without moving the focus.
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    EXPECT_EQ(root()->property("buttonClicks").toInt(), 2);
    EXPECT_TRUE(ringShown(test::grabWhen(*m_view, ringShown))) << "the keyboard brings it back";
}

} // namespace
