// The layout miniatures drawn into pictures at two card sizes: their colours are the shown
// layout's own, their highlights sit where the layout highlights, fixed parts keep their size on
// a wider card, and the layout in force changes nothing.
#include "layouts/wireframe.h"

#include "active_theme.h"
#include "support/gl_shots.h"
#include "theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace brintle;

namespace {

// The second card is exactly twice the first in both directions, so a part that scaled with the
// card would double and cannot be mistaken for a fixed one.
const QSize kSizes[] = {{320, 180}, {640, 360}};

// Perceived lightness of the opaque part of the picture, 0 to 1.
double meanLuma(const QImage &image)
{
    // The three weights add up to 1, so white gives 1 and black 0. Pixels that are not fully
    // opaque, such as the cut-off corners, are left out of both sum and count.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255)
                continue;
            sum += 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
            ++count;
        }
    // A picture without one opaque pixel gives 0 instead of a division by zero.
    return count ? sum / count : 0;
}

// Compares each channel on its own and ignores alpha. The tolerance is inclusive: with 4, values
// of 100 and 104 match, 100 and 105 do not.
bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// `over` painted on `under` at its opacity, as the miniature blends a translucent fill.
QColor blend(const QColor &over, const QColor &under)
{
    // Treats the lower colour as opaque and returns an opaque result. White at alpha 20 over black
    // gives about 20 in each channel.
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// The bounding box of the pixels close to the colour inside the region.
QRect boundsOf(const QImage &image, const QColor &color, const QRect &region)
{
    // Starts as a null rectangle, which a union replaces with the first matching pixel. Without a
    // match the size stays 0x0. One stray pixel of the colour widens the box, so callers narrow
    // the region where they need to.
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (near(image.pixelColor(x, y), color, 12))
                box |= QRect(x, y, 1, 1);
    return box;
}

std::string describe(UiLayout layout, QSize size)
{
    return layout.name().toStdString() + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
}

TEST(Wireframe, LightOnlyWhereTheLayoutIsLight)
{
    // Bento and easy are dark layouts drawn mostly in bright blocks and tiles: their picture
    // reads light, and their dark background shows only between them.
    const std::set<UiLayout::Value> light = {UiLayout::daylight, UiLayout::tonight, UiLayout::playground,
                                             UiLayout::madlib,   UiLayout::bento,   UiLayout::easy};
    for (const QSize size : kSizes) {
        // All 21 side by side, named, for a person to compare (saved only when asked for).
        QImage sheet(7 * (size.width() + 12) + 12, 3 * (size.height() + 36) + 12, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(0x30, 0x30, 0x30));
        QPainter names(&sheet);
        names.setPen(Qt::white);
        for (const UiLayout layout : UiLayout::values()) {
            const QImage image = Wireframe::render(layout, size);
            // The index fills the sheet row by row: index 9 falls in column 2 of row 1, which puts
            // a 320x180 picture at (676, 228).
            const QPoint at(12 + (layout.index() % 7) * (size.width() + 12),
                            12 + (layout.index() / 7) * (size.height() + 36));
            names.drawImage(at, image);
            names.drawText(at + QPoint(0, size.height() + 18), layout.name());
            const bool isLight = light.count(layout) > 0;
            if (isLight)
                EXPECT_GT(meanLuma(image), 0.5) << describe(layout, size);
            else
                EXPECT_LT(meanLuma(image), 0.5) << describe(layout, size);
            // The corner pixel must be fully transparent while the middle of the same edge is
            // opaque. Together they show a rounded card that still reaches its top edge.
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corner: " << describe(layout, size);
            EXPECT_EQ(image.pixelColor(size.width() / 2, 0).alpha(), 255) << describe(layout, size);
        }
        test::saveShot(sheet, QStringLiteral("wireframes-%1").arg(size.width()));
    }
    for (const UiLayout layout : {UiLayout::bento, UiLayout::easy}) {
        // Bento and easy pass as light above, so this checks separately that their background is
        // dark, one pixel below the top edge and halfway across.
        const QImage image = Wireframe::render(layout, {320, 180});
        EXPECT_TRUE(near(image.pixelColor(160, 1), LayoutPalette::forLayout(layout).bg))
            << layout.name().toStdString() << ": the edge is the dark background";
    }
}

TEST(Wireframe, HighlightsHaveTheirColours)
{
    struct Probe {
        const char *what;
        UiLayout layout;
        // Positions are functions of the card size because some parts scale and others keep fixed
        // offsets; each probe is evaluated at both sizes.
        std::function<QPointF(double w, double h)> at;
        std::function<QColor(const LayoutPalette &)> color;
    };
    const auto surfaceHi = [](const LayoutPalette &p) { return p.surfaceHi; };
    const auto accent = [](const LayoutPalette &p) { return p.accent; };
    const auto white = [](const LayoutPalette &) { return QColor(Qt::white); };
    // Prime's grid: four rows under the header, the second split 5 : 3 : 5 with gaps of 2.
    const auto primeRow = [](double h) { return 32 + (h - 38 - 6) / 4 + 2 + (h - 38 - 6) / 8; };
    // The width left after two margins of 8 and two gaps of 2 is shared in 13 parts. At 320 wide a
    // cell is 300 * 5 / 13, about 115.4, so the left probe lands near x = 65.7. The row's middle
    // above is y = 85 at 180 high.
    const auto primeWide = [](double w) { return (w - 16 - 4) * 5 / 13; };
    // Spotlight's six posters (aspect 0.72) fit the right part, weighted 6 of 10.
    const auto poster = [](double w, double h) {
        // At 320 wide the left part takes 0.4 of 296, so the posters start at 134.4 and have 177.6
        // to share.
        const double left = 8 + (w - 24) * 0.4 + 8;
        const double right = (w - 24) * 0.6;
        // Three posters across and two down must both fit, so the smaller height wins. At 320x180
        // the width allows about 79.4 and the height 74, so 74 is used.
        const double height = std::min((right - 6) / 3 / 0.72, (h - 29 - 3) / 2);
        // One and a half poster widths plus one gap of 3 reach the middle of the second poster:
        // about (217, 58) at 320x180.
        return QPointF(left + height * 0.72 * 1.5 + 3, 21 + height / 2);
    };
    // The outline probes sit on the outermost pixel columns between the margins of 8: x = 8 on the
    // left and w - 9 on the right, which is 311 at 320 wide. The other probes aim inside a filled
    // area, away from its blended edges.
    const Probe probes[] = {
        {"control: the second list row", UiLayout::control, [](double w, double) { return QPointF(w / 2, 34.5); },
         surfaceHi},
        {"spotlight: the second poster", UiLayout::spotlight, poster, accent},
        {"prime: the left weight-5 cell", UiLayout::prime,
         [&](double w, double h) { return QPointF(8 + primeWide(w) / 2, primeRow(h)); }, surfaceHi},
        {"prime: the right weight-5 cell", UiLayout::prime,
         [&](double w, double h) { return QPointF(w - 8 - primeWide(w) / 2, primeRow(h)); }, surfaceHi},
        {"prime: the left cell's white outline", UiLayout::prime,
         [&](double, double h) { return QPointF(8, primeRow(h)); }, white},
        {"prime: the right cell's white outline", UiLayout::prime,
         [&](double w, double h) { return QPointF(w - 9, primeRow(h)); }, white},
        {"console: the third result line", UiLayout::console, [](double w, double) { return QPointF(w - 20, 57.5); },
         accent},
        {"easy: the first tile", UiLayout::easy, [](double w, double h) { return QPointF(8 + (w - 24) / 12, h / 2); },
         accent},
    };
    for (const QSize size : kSizes)
        for (const Probe &probe : probes) {
            const QImage image = Wireframe::render(probe.layout, size);
            const QPointF at = probe.at(size.width(), size.height());
            const QColor want = probe.color(LayoutPalette::forLayout(probe.layout));
            // toPoint() rounds to the nearest pixel, so the control row's y of 34.5 reads pixel
            // row 35 and the console line's 57.5 reads row 58.
            const QColor got = image.pixelColor(at.toPoint());
            EXPECT_TRUE(near(got, want)) << probe.what << " at " << size.width() << ": " << got.name().toStdString()
                                         << " instead of " << want.name().toStdString();
        }

    // What stands beside the highlights is not highlighted.
    const QImage control = Wireframe::render(UiLayout::control, {320, 180});
    const LayoutPalette &controlColors = LayoutPalette::forLayout(UiLayout::control);
    // The expected colour is mixed by hand, since the picture holds only the blended result: alpha
    // 20 of 255 is just under 8 %.
    EXPECT_TRUE(near(control.pixelColor(160, 22), blend(QColor(255, 255, 255, 20), controlColors.bg)))
        << "the first row is white at 8 %";
    const QImage prime = Wireframe::render(UiLayout::prime, {320, 180});
    // Halfway across a 320 card is the middle cell, on the same row as the two highlighted ones,
    // so only the column differs from those probes.
    EXPECT_TRUE(near(prime.pixelColor(160, int(primeRow(180))), LayoutPalette::forLayout(UiLayout::prime).surface))
        << "prime's middle weight-3 cell";
    const QImage console = Wireframe::render(UiLayout::console, {320, 180});
    // Same column as the highlighted third line, 20 from the right edge, but about ten pixels
    // higher.
    EXPECT_TRUE(near(console.pixelColor(300, 48), LayoutPalette::forLayout(UiLayout::console).bg))
        << "console's second line has no background";
}

TEST(Wireframe, FixedPartsKeepTheirSizeOnAWiderCard)
{
    struct Part {
        const char *what;
        UiLayout layout;
        QRect region; // where to look; empty for the whole picture
        std::function<QColor(const LayoutPalette &)> color;
        // A default QSize counts as empty too, so an entry of {} skips the check against fixed
        // numbers.
        QSize expected; // 0: only the same at both sizes
    };
    // Cable is searched only in its top left corner, so accent pixels elsewhere cannot widen the
    // box. Deck is searched over the whole picture.
    const Part parts[] = {
        {"cable's channel number",
         UiLayout::cable,
         QRect(0, 0, 70, 40),
         [](const LayoutPalette &p) { return p.accent; },
         {}},
        {"deck's front card", UiLayout::deck, QRect(), [](const LayoutPalette &p) { return p.accent; }, {28, 40}},
    };
    for (const Part &part : parts) {
        std::vector<QSize> found;
        for (const QSize size : kSizes) {
            const QImage image = Wireframe::render(part.layout, size);
            const QRect region = part.region.isEmpty() ? image.rect() : part.region;
            found.push_back(boundsOf(image, part.color(LayoutPalette::forLayout(part.layout)), region).size());
        }
        // Needed beside the equality below: if the colour were found at neither size, both boxes
        // would be 0x0 and would compare equal.
        EXPECT_GT(found[0].height(), 12) << part.what;
        EXPECT_EQ(found[0], found[1]) << part.what;
        if (!part.expected.isEmpty()) {
            // One pixel of slack allows for a blended edge falling in or out of the colour
            // tolerance. Checking the first size is enough, as the second has just been compared
            // with it.
            EXPECT_NEAR(found[0].width(), part.expected.width(), 1) << part.what;
            EXPECT_NEAR(found[0].height(), part.expected.height(), 1) << part.what;
        }
    }
}

TEST(Wireframe, TheLayoutInForceChangesNothing)
{
    // ActiveTheme is one shared instance. With no animation time, a theme change is not spread
    // over later frames, so a picture painted right after apply() is not caught halfway.
    ActiveTheme::instance()->setAnimationDuration(0);
    // Paints a real item straight into an image, without a window or scene. The layout is a plain
    // int so that values outside the enumeration can be passed as well.
    const auto paint = [](int layout, QSize size) {
        Wireframe item;
        item.setLayout(layout);
        item.setSize(QSizeF(size));
        // QImage compares the format along with the pixels, so this one has to be the format that
        // render() returns.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the rounded corners are not painted over, so
        // without this fill two equal pictures could differ there.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        return image;
    };
    const QSize size(320, 180);
    for (const UiLayout layout : UiLayout::values()) {
        // The two themes differ in layout, background choice and accent, so a colour taken from
        // the active theme instead of the layout's own palette would change the picture.
        ActiveTheme::instance()->apply(Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::marquee, false));
        const QImage underMarquee = paint(layout.index(), size);
        ActiveTheme::instance()->apply(
            Kelm::theme(QColor(0x4C8DFF), QStringLiteral("paper"), UiLayout::daylight, false));
        EXPECT_EQ(paint(layout.index(), size), underMarquee) << layout.name().toStdString();
        // The item and the static render() must also agree pixel for pixel, so what the other
        // tests check on render() holds for the painted item.
        EXPECT_EQ(underMarquee, Wireframe::render(layout, size)) << layout.name().toStdString();
    }
    // Puts the marquee theme back in force, as the loop leaves daylight active in the shared
    // instance.
    ActiveTheme::instance()->apply(Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::marquee, false));

    const QImage wall = Wireframe::render(UiLayout::wall, size);
    // Covers the first index past the last layout, one far beyond it and a negative one.
    for (const int unknown : {UiLayout::count, 99, -1})
        EXPECT_EQ(paint(unknown, size), wall) << "a value without a miniature shows the wall: " << unknown;
    // Shows that the comparisons above mean something: they would pass just as well if every
    // layout gave the same picture.
    EXPECT_NE(Wireframe::render(UiLayout::marquee, size), wall);
}

} // namespace
