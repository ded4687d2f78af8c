#pragma once

// Helpers for tests that draw on the test display: the theme a frame is drawn in, grabbing a
// window once what animates has settled, colour checks, and saving the frame as a PNG file when
// BRINTLE_SHOT_DIR is set. Header-only: the test that includes it links App.

#include "active_theme.h"
#include "controls/tv.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace brintle::test {

inline void saveShot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("BRINTLE_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Applies the layout's palette with animations off. `tvScope` also switches the TV sizes of the
// controls; screens that read the TV flag from their own settings leave it alone.
inline void useTheme(UiLayout layout, bool tv, bool tvScope = true)
{
    ActiveTheme::instance()->setAnimationDuration(0);
    ActiveTheme::instance()->apply(Kelm::theme(std::nullopt, QStringLiteral("layout"), layout, tv));
    if (tvScope)
        TvScope::instance()->setTv(tv);
}

// The sum of the channel differences: 0 for the same colour, under 40 for one a frame draws.
inline int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Counts on every second pixel of every second row: a quarter of the area, which is plenty to
// tell a drawn panel or button from none.
inline int countPixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// As countPixels, for pixels within `tolerance` (colourDistance) of `colour`: a fill under a
// light tint, such as a focused button's.
inline int countNear(const QImage &image, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += colourDistance(image.pixel(x, y), colour) <= tolerance;
    return n;
}

// A loaded machine draws late and frames animate: grabs until `drawn` holds or `timeoutMs` pass,
// then hands back the last grab.
inline QImage grabWhen(QQuickWindow &window, const std::function<bool(const QImage &)> &drawn, int timeoutMs = 5000)
{
    QImage image;
    (void)QTest::qWaitFor(
        [&] {
            image = window.grabWindow();
            return drawn(image);
        },
        timeoutMs);
    return image;
}

// Grabs once two grabs in a row are the same: whatever was animating has settled.
inline QImage grabSettled(QQuickWindow &window, int timeoutMs = 5000)
{
    QImage last;
    return grabWhen(window, [&](const QImage &image) { return std::exchange(last, image) == image; }, timeoutMs);
}

} // namespace brintle::test
