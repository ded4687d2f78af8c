// Draws a screen of every control on the test display: in TV mode on a dark and on a light
// palette, and on the desktop with a confirmation open. With BRINTLE_SHOT_DIR set the frames
// are also saved there as PNG files.
#include "active_theme.h"
#include "controls/confirm_dialog.h"
#include "support/await_task.h"
#include "widgets/tv.h"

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

void save(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("BRINTLE_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void useTheme(UiLayout layout, bool tv)
{
    ActiveTheme::instance()->setAnimationDuration(0);
    ActiveTheme::instance()->apply(Kelm::theme(std::nullopt, QStringLiteral("layout"), layout, tv));
    TvScope::instance()->setTv(tv);
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class ControlsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setTitle(QStringLiteral("Brintle controls test"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(
            QUrl::fromLocalFile(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/qml/controls/ControlsScene.qml")));
        ASSERT_NE(m_view->rootObject(), nullptr) << m_view->errors().value(0).toString().toStdString();
        m_view->resize(1600, 900);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void TearDown() override
    {
        m_view.reset();
        useTheme(UiLayout::marquee, false);
    }

    [[nodiscard]] QQuickItem *root() const { return m_view->rootObject(); }
    [[nodiscard]] QQuickItem *item(const char *alias) const { return root()->property(alias).value<QQuickItem *>(); }
    [[nodiscard]] QQuickItem *tile(int index) const
    {
        QVariant found;
        QMetaObject::invokeMethod(root(), "tile", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, index));
        return found.value<QQuickItem *>();
    }
    [[nodiscard]] QString focusedName() const
    {
        QQuickItem *focused = m_view->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }

    // Moves the focus with the arrow keys from the first tile to the middle one.
    void focusMiddleTile()
    {
        ASSERT_TRUE(tile(0));
        tile(0)->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Right);
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        ASSERT_EQ(focusedName(), QStringLiteral("tile4"));
    }

    // Frame colours, the glow and a sheet's opening animate, and a loaded machine draws them late:
    // grabs until `drawn` holds or five seconds pass, then hands back the last grab.
    QImage grabWhen(const std::function<bool(const QImage &)> &drawn)
    {
        QImage image;
        (void)QTest::qWaitFor(
            [&] {
                image = m_view->grabWindow();
                return drawn(image);
            },
            5000);
        return image;
    }

    // Grabs once the frame of `surface` has its colour `want` and, when `around` is given, something
    // other than that background glows just outside it.
    QImage grabWithFrame(const QQuickItem *surface, QRgb want, std::optional<QRgb> around = std::nullopt)
    {
        return grabWhen([&](const QImage &image) {
            const auto [frame, outside] = frameAndOutside(image, surface);
            return distance(frame, want) < 40 && (!around || distance(outside, *around) > 12);
        });
    }

    // Grabs once two grabs in a row are the same: whatever was animating has settled.
    QImage grabSettled()
    {
        QImage last;
        return grabWhen([&](const QImage &image) { return std::exchange(last, image) == image; });
    }

    // The colour in the middle of the left side of the frame of `surface`, and just outside it.
    static std::pair<QRgb, QRgb> frameAndOutside(const QImage &image, const QQuickItem *surface)
    {
        const QRectF r = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const double frame = 3 * r.width() / surface->width();
        const int y = int(r.center().y());
        return {image.pixel(int(r.left() + frame / 2), y), image.pixel(int(r.left() - 6), y)};
    }

    std::unique_ptr<QQuickView> m_view;
};

TEST_F(ControlsOnScreen, TvDarkWhiteFrameWithGlowOverADimmedSheet)
{
    useTheme(UiLayout::marquee, true);
    root()->setProperty("tv", true);
    item("chips")->setProperty("selected", 3);
    focusMiddleTile();
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::marquee);

    auto *sheet = root()->property("sheet").value<QObject *>();
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("sheetFirst"); }, 3000));
    const QImage image = grabWithFrame(item("sheetFirst"), qRgb(255, 255, 255), p.surface.rgb());
    save(image, QStringLiteral("controls-tv-dark"));

    const auto [frame, outside] = frameAndOutside(image, item("sheetFirst"));
    EXPECT_LT(distance(frame, qRgb(255, 255, 255)), 40) << "white frame";
    EXPECT_GT(distance(outside, p.surface.rgb()), 12) << "the accent glow around it";
    EXPECT_EQ(item("field")->property("showsBox").toBool(), true) << "the field shows its display box";
    const QPoint corner(4, 4);
    EXPECT_LT(qGray(image.pixel(corner)), qGray(p.bg.rgb())) << "the screen behind is dimmed";
}

TEST_F(ControlsOnScreen, TvLightFrameInTheTextColour)
{
    useTheme(UiLayout::tonight, true);
    root()->setProperty("tv", true);
    focusMiddleTile();
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::tonight);
    const QImage image = grabWithFrame(tile(4), p.text.rgb(), p.bg.rgb());
    save(image, QStringLiteral("controls-tv-light"));

    ASSERT_FALSE(p.isDark());
    const auto [frame, outside] = frameAndOutside(image, tile(4));
    EXPECT_LT(distance(frame, p.text.rgb()), 40) << "frame in the palette's text colour";
    EXPECT_GT(distance(outside, p.bg.rgb()), 12) << "glow";
}

TEST_F(ControlsOnScreen, DesktopAccentFrameAndConfirmationWithCancelFocused)
{
    useTheme(UiLayout::marquee, false);
    focusMiddleTile();
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::marquee);
    QImage image = grabWithFrame(tile(4), p.accent.rgb());
    save(image, QStringLiteral("controls-desktop"));

    const auto [frame, outside] = frameAndOutside(image, tile(4));
    EXPECT_LT(distance(frame, p.accent.rgb()), 40) << "accent frame";
    EXPECT_LT(distance(outside, p.bg.rgb()), 6) << "no glow";

    QCoro::Task<bool> asked =
        confirmDialog(root(), QStringLiteral("Remove \"Home\"?"),
                      QStringLiteral("The saved login is deleted from this device."), QStringLiteral("Remove"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("cancel"); }, 3000));
    image = grabSettled();
    save(image, QStringLiteral("controls-desktop-confirm"));
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    EXPECT_FALSE(test::awaitTask(std::move(asked)));
    EXPECT_EQ(focusedName(), QStringLiteral("tile4")) << "back on the control that had the focus";
}

} // namespace
