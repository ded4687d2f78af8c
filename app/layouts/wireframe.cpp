/*
 * Paints a small schematic picture of each app layout, on screen or into an image. Both paths,
 * paint() and render(), end in Wireframe::draw(), which clips to a rounded box, fills the
 * background and picks one drawing function from a table by the layout's index. That function gets
 * a Sketch, the painter with its box and palette, cuts the box into cells with columns(), rows()
 * and inset(), and fills them. Later shapes cover earlier ones, so the order of calls in a
 * function is its stacking order. Many offsets and sizes are fixed units measured from an edge, so
 * a larger box gives more room between shapes and not a scaled picture.
 */
#include "layouts/wireframe.h"

#include "theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace brintle {

namespace {

QColor white(double opacity)
{
    return withOpacity(Qt::white, opacity);
}

// Takes six hex digits such as 0x3B1055. QColor::fromRgb ignores the alpha byte, so the colour is
// opaque although that byte is zero here.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// Splits a length between cells by weight, after the gaps between them.
std::vector<std::pair<qreal, qreal>> split(qreal start, qreal length, std::initializer_list<qreal> weights, qreal gap)
{
    const qreal total = std::accumulate(weights.begin(), weights.end(), 0.0);
    // Only the gaps between cells count, one fewer than the weights. Start 0, length 100, weights
    // 5 and 3 and gap 6 leave 94: the cells are 58.75 and 35.25 long, the second starts at 64.75
    // and ends at 100. Gaps longer than the length give cells of size 0, not negative ones.
    const qreal room = std::max<qreal>(0, length - gap * qreal(weights.size() - 1));
    std::vector<std::pair<qreal, qreal>> cells;
    qreal at = start;
    for (const qreal weight : weights) {
        // Weights that add up to zero give empty cells instead of a division by zero.
        const qreal size = total > 0 ? room * weight / total : 0;
        cells.emplace_back(at, size);
        at += size + gap;
    }
    return cells;
}

// Cells side by side, each as high as the area, one per weight and in the same order; callers
// index the result by that order.
std::vector<QRectF> columns(const QRectF &area, std::initializer_list<qreal> weights, qreal gap)
{
    std::vector<QRectF> out;
    for (const auto &[x, w] : split(area.left(), area.width(), weights, gap))
        out.emplace_back(x, area.top(), w, area.height());
    return out;
}

// The same split turned downwards: cells one under another, each as wide as the area. Nesting it
// with columns() builds the uneven grids below.
std::vector<QRectF> rows(const QRectF &area, std::initializer_list<qreal> weights, qreal gap)
{
    std::vector<QRectF> out;
    for (const auto &[y, h] : split(area.top(), area.height(), weights, gap))
        out.emplace_back(area.left(), y, area.width(), h);
    return out;
}

// The margins are positive inwards, hence the minus signs for right and bottom. Nothing is
// clamped, so the rectangle must be larger than its margins together.
QRectF inset(const QRectF &r, qreal left, qreal top, qreal right, qreal bottom)
{
    return r.adjusted(left, top, -right, -bottom);
}

QRectF inset(const QRectF &r, qreal all)
{
    return inset(r, all, all, all, all);
}

// The drawing kit of one miniature: the painter, the box and the palette.
class Sketch
{
public:
    // The painter and the palette are held by reference and must outlive the sketch; the box is
    // copied.
    Sketch(QPainter &painter, const QRectF &area, const LayoutPalette &palette)
        : p(painter), pal(palette), area(area), faint(white(0.14))
    {}

    // A filled rectangle; a missing size (0) stretches across the cell it stands in.
    void box(const QColor &color, const QRectF &cell, qreal w = 0, qreal h = 0, qreal r = 3) const
    {
        // The size is measured from the cell's top left corner. Many calls pass 0, 0 only to reach
        // the radius: box(c, cell, 0, 0, 5) fills the whole cell with corners of 5.
        fill(QRectF(cell.left(), cell.top(), w > 0 ? w : cell.width(), h > 0 ? h : cell.height()), color, r);
    }
    void fill(const QRectF &rect, const QColor &color, qreal r = 0) const
    {
        // Pen and brush are set on every call, so no shape depends on what was drawn before it.
        // Without NoPen, the border pen of an earlier outline() would also be stroked around this
        // shape.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        if (r > 0)
            p.drawRoundedRect(rect, r, r);
        else
            p.drawRect(rect);
    }
    // A left-to-right gradient filling the cell, corner radius 5.
    void grad(const QRectF &cell, const QColor &from, const QColor &to, qreal r = 5) const
    {
        // The end points are the cell's own corners, so every cell runs through the full range of
        // colours wherever it stands.
        QLinearGradient gradient(cell.topLeft(), cell.topRight());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(cell, r, r);
    }
    // A border of this width drawn inside the rectangle.
    void outline(const QRectF &rect, const QColor &color, qreal width, qreal r = 3) const
    {
        // A pen paints half its width on either side of the path, so the path moves in by that
        // half. With width 2 and radius 4 it is inset by 1 with radius 3, and the outer edge of
        // the stroke lies on the rectangle with its radius of 4.
        const qreal half = width / 2;
        p.setPen(QPen(color, width));
        p.setBrush(Qt::NoBrush);
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        if (r > 0)
            p.drawRoundedRect(inner, std::max<qreal>(r - half, 0), std::max<qreal>(r - half, 0));
        else
            p.drawRect(inner);
    }
    // Placed by the top left corner of its bounding square, not by its centre; size is the
    // diameter.
    void dot(const QPointF &topLeft, qreal size, const QColor &color) const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(topLeft, QSizeF(size, size)));
    }
    // Bars of fixed sizes one under another, from (x, y) down.
    void stack(qreal x, qreal y, std::initializer_list<std::pair<QSizeF, QColor>> bars, qreal gap, qreal r = 3) const
    {
        for (const auto &[size, color] : bars) {
            // The radius stops at half the bar's height, so a bar 3 high gets 1.5 and round ends
            // even when 3 is asked for. With a gap of 4, bars 7 and 3 high start at y and y + 11.
            fill(QRectF(QPointF(x, y), size), color, std::min<qreal>(r, size.height() / 2));
            y += size.height() + gap;
        }
    }

    // Open to the drawing functions, which use the painter directly for what the kit lacks: paths,
    // radial gradients, text and rotation.
    QPainter &p;
    const LayoutPalette &pal;
    const QRectF area;
    const QColor faint;
};

void marquee(const Sketch &s)
{
    const QRectF &a = s.area;
    const QRectF rail(a.left(), a.top(), 16, a.height());
    s.fill(rail, white(0.10));
    for (int i = 0; i < 4; ++i)
        s.box(i == 0 ? s.pal.accent : s.faint, QRectF(rail.left() + 4, a.top() + 11 + i * 14, 8, 8));
    // The left margin of 24 is the rail's 16 plus the 8 used on the other sides. The big picture
    // and the tile row share the remaining height 5 to 3.
    const auto parts = rows(inset(a, 24, 8, 8, 8), {5, 3}, 6);
    s.grad(parts[0], withOpacity(s.pal.accent, 0.7), rgb(0x3B1055));
    s.box(s.pal.accent, QRectF(parts[0].left() + 6, parts[0].bottom() - 14, 28, 8), 0, 0, 4);
    for (const QRectF &tile : columns(parts[1], {1, 1, 1, 1}, 4))
        s.box(s.faint, tile);
}

void control(const Sketch &s)
{
    const QRectF &a = s.area;
    s.fill(QRectF(a.left(), a.top(), a.width(), 12), s.pal.surface);
    s.box(s.pal.accent, QRectF(a.left() + 8, a.top() + 4, 22, 4));
    s.box(s.faint, QRectF(a.left() + 36, a.top() + 4, 14, 4));
    s.box(s.faint, QRectF(a.left() + 56, a.top() + 4, 14, 4));
    const QRectF body = inset(a, 8, 18, 8, 8);
    const QRectF categories(body.left(), body.top(), 26, body.height());
    const QRectF details(body.right() - 40, body.top(), 40, body.height());
    // The outer columns have fixed widths, 26 and 40, and the list takes what is left after two
    // gaps of 6. In a box 160 wide that is 66: 160 less 16 of margins, 66 of columns and 12 of
    // gaps.
    const QRectF list(categories.right() + 6, body.top(), details.left() - 6 - categories.right() - 6, body.height());
    for (int i = 0; i < 4; ++i)
        s.box(i == 1 ? s.pal.surfaceHi : s.faint, QRectF(categories.left(), body.top() + i * 9, 26, 5));
    // The second row is lit in both lists, but they step by 9 and by 12, so their rows don't line
    // up.
    for (int i = 0; i < 4; ++i)
        s.box(i == 1 ? s.pal.surfaceHi : white(0.08), QRectF(list.left(), body.top() + i * 12, list.width(), 9), 0, 0,
              2);
    s.box(s.pal.surfaceHi, QRectF(details.left(), body.top(), 40, 18));
    s.stack(details.left(), body.top() + 22, {{{40, 4}, s.faint}, {{40, 4}, s.faint}}, 3);
}

void spotlight(const Sketch &s)
{
    const QRectF &a = s.area;
    s.box(white(0.24), QRectF(a.center().x() - 32, a.top() + 5, 64, 8), 0, 0, 5);
    const auto parts = columns(inset(a, 8, 21, 8, 8), {4, 6}, 8);
    const QRectF &left = parts[0];
    s.stack(left.left(), left.top() + 4, {{{44, 8}, Qt::white}, {{50, 3}, s.faint}, {{40, 3}, s.faint}}, 4);
    s.box(Qt::white, QRectF(left.left(), left.bottom() - 8, 22, 8), 0, 0, 5);
    const QRectF &right = parts[1];
    // The largest tile that fits both ways: three across with two gaps of 3, two down with one
    // gap, at a width of 0.72 of the height. A cell of 75 by 71 allows 31.9 by width and 34 by
    // height, so tiles are 31.9 high and 23 wide.
    const qreal tileH = std::min((right.width() - 6) / 3 / 0.72, (right.height() - 3) / 2);
    const qreal tileW = tileH * 0.72;
    for (int i = 0; i < 6; ++i) {
        // Counts along the rows: tile 4 is row 1, column 1.
        const int row = i / 3;
        const int col = i % 3;
        const QRectF tile(right.left() + col * (tileW + 3), right.top() + row * (tileH + 3), tileW, tileH);
        s.box(i == 1 ? s.pal.accent : s.faint, tile);
        if (i == 1)
            s.outline(tile, Qt::white, 1.5);
    }
}

void prime(const Sketch &s)
{
    const QRectF &a = s.area;
    const QRectF picture(a.left() + 8, a.top() + 6, 30, 22);
    s.box(s.pal.surfaceHi, picture);
    s.stack(picture.right() + 6, picture.top() + 2,
            {{{36, 4}, s.pal.accent2}, {{60, 7}, Qt::white}, {{44, 3}, s.faint}}, 3);
    // The grid starts 4 below the picture, wherever that ends: the top margin comes to 6 + 22 + 4
    // = 32.
    const QRectF grid = inset(a, 8, picture.bottom() - a.top() + 4, 8, 6);
    const auto lines = rows(grid, {1, 1, 1, 1}, 2);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const bool highlighted = row == 1;
        // The lit row has its own weights, so its cell edges don't meet those of the rows above
        // and below.
        const auto cells = highlighted ? columns(lines[row], {5, 3, 5}, 2) : columns(lines[row], {4, 6, 3}, 2);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // In the lit row only the two outer cells stand out; the middle one looks like those
            // of the other rows.
            const bool hi = highlighted && i != 1;
            s.box(hi ? s.pal.surfaceHi : s.pal.surface, cells[i], 0, 0, 2);
            if (hi)
                s.outline(cells[i], Qt::white, 1.2, 2);
        }
    }
}

void hub(const Sketch &s)
{
    const QRectF &a = s.area;
    s.box(Qt::white, QRectF(a.left() + 8, a.top() + 8, 50, 6));
    const auto parts = rows(inset(a, 8, 20, 8, 8), {5, 2}, 4);
    // The first column stays one large tile, while the other two are each halved, which gives five
    // gradient tiles above the plain row.
    const auto cols = columns(parts[0], {3, 2, 2}, 3);
    s.grad(cols[0], rgb(0x1FC4AF), rgb(0x0B5F78));
    const auto middle = rows(cols[1], {1, 1}, 3);
    s.grad(middle[0], rgb(0xFF5D8F), rgb(0xA3214F));
    s.grad(middle[1], rgb(0x8C6BFF), rgb(0x43228F));
    const auto right = rows(cols[2], {1, 1}, 3);
    s.grad(right[0], rgb(0x4C8DFF), rgb(0x1C3F96));
    s.grad(right[1], rgb(0xFFB02E), rgb(0xB25A0A));
    for (const QRectF &tile : columns(parts[1], {1, 1, 1}, 3))
        s.box(s.faint, tile);
}

void daylight(const Sketch &s)
{
    const QRectF &a = s.area;
    // Apart from the accent, the colours here are fixed and not taken from the palette.
    const QColor ink = rgb(0x111827);
    const QColor soft = rgb(0xCBD2DC);
    s.fill(QRectF(a.left(), a.top(), a.width(), 14), Qt::white);
    s.dot(QPointF(a.left() + 8, a.top() + 4), 6, s.pal.accent);
    s.box(ink, QRectF(a.left() + 19, a.top() + 4, 20, 6), 0, 0, 3);
    s.box(soft, QRectF(a.left() + 44, a.top() + 4.5, 14, 5), 0, 0, 4);
    s.box(soft, QRectF(a.left() + 63, a.top() + 4.5, 14, 5), 0, 0, 4);
    const auto parts = rows(inset(a, 0, 14, 0, 0), {5, 2}, 0);
    const QRectF card = inset(parts[0], 8, 8, 8, 4);
    s.box(Qt::white, card, 0, 0, 6);
    const auto halves = columns(card, {5, 4}, 0);
    const qreal top = halves[0].center().y() - (7 + 4 + 3 + 4 + 7) / 2.0;
    s.stack(halves[0].left() + 8, top, {{{46, 7}, ink}, {{52, 3}, soft}}, 4);
    s.box(s.pal.accent, QRectF(halves[0].left() + 8, top + 18, 20, 7), 0, 0, 5);
    // The picture keeps the card's rounded right corners and meets the text half square.
    QPainterPath picture;
    picture.addRoundedRect(halves[1], 6, 6);
    // Moving the right edge in by half the width leaves a square-cornered rectangle over the left
    // half, which covers the rounded corners there.
    picture.addRect(halves[1].adjusted(0, 0, -halves[1].width() / 2, 0));
    // The two shapes overlap on the left half. The default odd-even rule would leave that overlap
    // unpainted; the winding rule counts it as inside.
    picture.setFillRule(Qt::WindingFill);
    QLinearGradient blue(halves[1].topLeft(), halves[1].topRight());
    blue.setColorAt(0, rgb(0x2B6CFF));
    blue.setColorAt(1, rgb(0x0D1B5C));
    s.p.fillPath(picture.simplified(), blue);
    for (const QRectF &tile : columns(inset(parts[1], 8, 4, 8, 8), {1, 1, 1, 1}, 3)) {
        s.box(Qt::white, tile);
        s.box(s.pal.accent, QRectF(tile.left() + 3, tile.bottom() - 5, 12, 2), 0, 0, 1);
    }
}

void cable(const Sketch &s)
{
    const QRectF &a = s.area;
    // Off centre by 0.3 of half the width to the right and 0.2 of half the height upwards: (104,
    // 40) in a box of 160 by 100 at the origin. The glow reaches its last colour at a distance of
    // the shorter side and keeps it beyond.
    const QPointF centre(a.center().x() + 0.3 * a.width() / 2, a.center().y() - 0.2 * a.height() / 2);
    QRadialGradient glow(centre, std::min(a.width(), a.height()));
    glow.setColorAt(0, rgb(0x1F7C86));
    glow.setColorAt(1, rgb(0x05070A));
    s.p.fillRect(a, glow);
    // The lines run to a fixed 108 below the top, 4 + 13 * 8; in a lower box the clip set by
    // draw() cuts off the rest.
    for (int i = 0; i < 14; ++i)
        s.fill(QRectF(a.left(), a.top() + 4 + i * 8, a.width(), 1.2), QColor(0, 0, 0, 48));

    QFont mono(QStringLiteral("monospace"));
    // The hint lets Qt choose another typewriter face where no family of that name exists. The
    // size is in pixels, so it doesn't change with the screen's DPI.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(26);
    const QFontMetricsF metrics(mono);
    const QString number = QStringLiteral("207");
    const qreal lineHeight = 26 * 0.9;
    // As wide as the measured text, so the bar placed at its right edge keeps its distance of 6
    // whichever font is used.
    const QRectF numberBox(a.left() + 10, a.top() + 8, metrics.horizontalAdvance(number), lineHeight);
    s.p.setFont(mono);
    s.p.setPen(s.pal.accent);
    s.p.drawText(numberBox, Qt::AlignLeft | Qt::AlignVCenter, number);
    s.box(s.pal.accent2, QRectF(numberBox.right() + 6, numberBox.bottom() - 4, 30, 4), 0, 0, 0);

    for (int i = 0; i < 4; ++i) {
        const QRectF button(a.right() - 8 - 22, a.top() + 22 + i * 9, 22, 7);
        // Filled before the border is drawn, so that the line stays visible on top of the accent.
        if (i == 2)
            s.fill(button, s.pal.accent);
        s.outline(button, s.pal.line, 1, 0);
    }

    const QRectF banner(a.left() + 8, a.bottom() - 6 - 23, a.width() - 16, 23);
    s.fill(banner, QColor(0x05, 0x07, 0x0A, 204));
    s.outline(banner, s.pal.line, 1, 0);
    const QRectF inner = inset(banner, 4);
    s.fill(QRectF(inner.left(), inner.top(), 10, 3), s.pal.accent2);
    s.fill(QRectF(inner.left() + 14, inner.top(), 46, 3), withOpacity(s.pal.accent, 0.6));
    // The banner's inset leaves 15 of height: the two thin bars take the top 3 and these five
    // segments the bottom 8.
    const auto segments = columns(QRectF(inner.left(), inner.bottom() - 8, inner.width(), 8), {1, 1, 1, 1, 1}, 2);
    for (std::size_t i = 0; i < segments.size(); ++i)
        s.fill(segments[i], i == 2 ? s.pal.accent : s.pal.line);
}

void indexList(const Sketch &s)
{
    const auto parts = columns(inset(s.area, 10, 8, 8, 8), {6, 4}, 8);
    const QRectF &left = parts[0];
    // One width for each of the five rows, read by the loop's index; more rows need more entries.
    const qreal widths[] = {44, 50, 38, 34, 46};
    for (int i = 0; i < 5; ++i) {
        const QRectF row(left.left(), left.top() + i * 14, left.width(), 11);
        if (i == 1)
            s.fill(row, s.pal.accent);
        // On the accent row the bar changes to a palette colour, since that row has a filled
        // background and the others have none.
        s.box(i == 1 ? s.pal.surfaceHi : white(0.7), QRectF(row.left() + 3, row.top() + 2, widths[i], 7), 0, 0, 1);
    }
    const QRectF &right = parts[1];
    s.box(s.pal.surfaceHi, QRectF(right.left(), right.top(), right.width(), 22));
    s.stack(right.left(), right.top() + 26,
            {{{26, 2}, s.pal.accent}, {{36, 3}, Qt::white}, {{28, 2}, white(0.54)}, {{32, 3}, Qt::white}}, 4, 1);
}

void glass(const Sketch &s)
{
    const QRectF &a = s.area;
    // Painted before everything else, because the panels are translucent white and let this
    // diagonal gradient show through.
    QLinearGradient backdrop(a.topLeft(), a.bottomRight());
    backdrop.setColorAt(0, rgb(0x0A4A5A));
    backdrop.setColorAt(0.5, rgb(0x1B3A8A));
    backdrop.setColorAt(1, rgb(0x2D1F6B));
    s.p.fillRect(a, backdrop);
    const QRectF panel(a.left() + 10, a.top() + 10, a.width() - 20, 46);
    s.box(white(0.20), panel, 0, 0, 9);
    s.outline(panel, white(0.38), 1, 9);
    // The same sum as in daylight(): a block 25 high, centred in the panel. The panel's middle is
    // 33 below the top of the box, so the block starts at 20.5 and the button, 18 further down, at
    // 38.5.
    const qreal top = panel.center().y() - (7 + 4 + 3 + 4 + 7) / 2.0;
    s.stack(panel.left() + 10, top, {{{50, 7}, Qt::white}, {{64, 3}, white(0.7)}}, 4);
    s.box(s.pal.accent, QRectF(panel.left() + 10, top + 18, 20, 7), 0, 0, 5);
    const QRectF strip(a.left() + 10, a.top() + 62, a.width() - 20, 22);
    s.box(white(0.16), strip, 0, 0, 7);
    s.outline(strip, white(0.30), 1, 7);
    for (int i = 0; i < 3; ++i)
        s.box(white(0.30), QRectF(strip.left() + 6 + i * 32, strip.top() + 6, 28, 10), 0, 0, 6);
    // Centred by half its width of 64 and tied to the bottom edge, unlike the panel and strip,
    // which hang from the top.
    const QRectF dock(a.center().x() - 32, a.bottom() - 6 - 9, 64, 9);
    s.box(white(0.25), dock, 0, 0, 8);
    s.outline(dock, white(0.38), 1, 8);
}

void bento(const Sketch &s)
{
    // Margin and gaps are both 2 throughout, so the gutters are even. The tiles use fill() without
    // a radius and keep square corners.
    const auto parts = rows(inset(s.area, 2), {4, 1}, 2);
    const auto cols = columns(parts[0], {6, 4, 3}, 2);
    s.fill(cols[0], s.pal.accent);
    const auto middle = rows(cols[1], {3, 2}, 2);
    s.fill(middle[0], s.pal.accent2);
    s.fill(middle[1], rgb(0xF6F4F1));
    const auto right = rows(cols[2], {3, 2}, 2);
    s.fill(right[0], rgb(0x5FD36F));
    s.fill(right[1], rgb(0xFFA3D1));
    s.fill(parts[1], rgb(0x62B6FF));
}

void mosaic(const Sketch &s)
{
    s.fill(s.area, rgb(0x14693A));
    const QRectF inner = inset(s.area, 6);
    // Keeps 11 free at the bottom: 7 for the segment strip drawn last and 4 between it and the
    // tiles.
    const QRectF block(inner.left(), inner.top(), inner.width(), inner.height() - 4 - 7);
    const auto halves = rows(block, {1, 1}, 3);
    for (std::size_t row = 0; row < halves.size(); ++row) {
        const auto tiles = columns(halves[row], {1, 1}, 3);
        for (std::size_t col = 0; col < tiles.size(); ++col) {
            s.fill(tiles[col], rgb(0x0B3A20));
            if (row == 0 && col == 0)
                s.outline(tiles[col], s.pal.accent, 2, 0);
        }
    }
    const auto segments = columns(QRectF(inner.left(), inner.bottom() - 7, inner.width(), 7), {1, 1, 1, 1, 1}, 2);
    for (std::size_t i = 0; i < segments.size(); ++i)
        s.fill(segments[i], i == 1 ? s.pal.accent : white(0.24));
}

void tonight(const Sketch &s)
{
    const auto parts = columns(inset(s.area, 8), {6, 4}, 6);
    const QRectF &left = parts[0];
    s.box(s.pal.text, QRectF(left.left(), left.top(), 40, 8), 0, 0, 2);
    s.box(withOpacity(s.pal.accent, 0.7), QRectF(left.left(), left.top() + 12, 34, 3), 0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        const qreal y = left.top() + 21 + i * 14;
        s.box(s.pal.muted, QRectF(left.left(), y + 4, 8, 3), 0, 0, 1);
        const QRectF ring(left.left() + 11, y + 3, 5, 5);
        s.dot(ring.topLeft(), 5, s.pal.accent);
        // A smaller dot, shifted by 1 to share the centre, covers the middle of the first in the
        // background colour and leaves a ring 1 wide. In the first row it has the accent colour
        // too, so the ring looks solid.
        s.dot(ring.topLeft() + QPointF(1, 1), 3, i == 0 ? s.pal.accent : s.pal.bg);
        const QRectF card(left.left() + 19, y, left.width() - 19, 11);
        s.box(s.pal.surface, card);
        s.outline(card, i == 0 ? s.pal.accent : s.pal.line, i == 0 ? 1.5 : 1);
    }
    const QRectF &right = parts[1];
    // This panel swaps the palette: the text colour is the ground and the background colour draws
    // the bars on it.
    s.box(s.pal.text, right, 0, 0, 4);
    const QRectF inner = inset(right, 4);
    s.box(s.pal.accent2, QRectF(inner.left(), inner.top(), 40, 16), 0, 0, 2);
    s.stack(inner.left(), inner.top() + 20, {{{30, 4}, s.pal.bg}, {{36, 2}, withOpacity(s.pal.bg, 0.5)}}, 3, 1);
    s.box(s.pal.accent, QRectF(inner.left(), inner.bottom() - 7, 28, 7));
}

void globe(const Sketch &s)
{
    const auto parts = columns(inset(s.area, 8), {6, 4}, 6);
    const QRectF &left = parts[0];
    // Gives up 20 of height for what stands below: 4 of gap, the title's 7, 4 of gap and the
    // chips' 5. The title hangs from the map's bottom and the chips from the column's bottom, so
    // this sum keeps them apart.
    const QRectF map(left.left(), left.top(), left.width(), left.height() - 7 - 4 - 5 - 4);
    const QColor land = withOpacity(s.pal.accent2, 0.55);
    // Positions are relative to the map's corner and moved there by translated(). They are fixed
    // units, so the land doesn't stretch with the map.
    for (const QRectF &block :
         {QRectF(2, 4, 22, 14), QRectF(30, 3, 16, 12), QRectF(8, 24, 12, 14), QRectF(34, 20, 18, 16)})
        s.box(land, block.translated(map.topLeft()));
    s.dot(map.topLeft() + QPointF(34, 14), 8, s.pal.accent);
    s.box(Qt::white, QRectF(left.left(), map.bottom() + 4, 36, 7), 0, 0, 2);
    for (int i = 0; i < 3; ++i)
        s.box(i == 0 ? s.pal.accent : s.pal.line, QRectF(left.left() + i * 15, left.bottom() - 5, 12, 5), 0, 0, 2);
    const QRectF &right = parts[1];
    s.box(s.pal.surface, right, 0, 0, 4);
    s.outline(right, s.pal.line, 1, 4);
    const QRectF inner = inset(right, 3);
    for (int i = 0; i < 4; ++i)
        s.box(i == 0 ? s.pal.surfaceHi : s.pal.line, QRectF(inner.left(), inner.top() + i * 12, 60, 9), 0, 0, 2);
}

void playground(const Sketch &s)
{
    const QRectF &a = s.area;
    s.dot(QPointF(a.left() + 8, a.top() + 8), 10, s.pal.accent);
    s.box(s.pal.text, QRectF(a.left() + 22, a.top() + 10, 28, 6), 0, 0, 2);
    const auto parts = columns(inset(a, 8, 22, 8, 8), {4, 5}, 4);
    s.box(s.pal.accent2, parts[0], 0, 0, 5);
    const QRectF &grid = parts[1];
    // The largest square that fits three across and two down, with gaps of 3. A grid of 77 by 60
    // allows 23.7 by width and 28.5 by height, so the width decides.
    const qreal side = std::min((grid.width() - 6) / 3, (grid.height() - 3) / 2);
    const QRgb colours[] = {0xFF5A5F, 0x7C5CFF, 0x2FB8CC, 0x3FC46A, 0xFFD23F, 0xFF9F45};
    for (int i = 0; i < 6; ++i) {
        const int row = i / 3;
        const int col = i % 3;
        s.box(rgb(colours[i]), QRectF(grid.left() + col * (side + 3), grid.top() + row * (side + 3), side, side), 0, 0,
              4);
    }
}

void console(const Sketch &s)
{
    const QRectF a = inset(s.area, 8);
    const QRectF prompt(a.left(), a.top(), a.width(), 14);
    s.outline(prompt, s.pal.accent, 1.5);
    s.box(s.pal.accent, QRectF(prompt.left() + 4, prompt.top() + 4, 4, 6), 0, 0, 1);
    s.box(s.pal.text, QRectF(prompt.left() + 11, prompt.top() + 5, 18, 4), 0, 0, 1);
    s.box(s.pal.accent, QRectF(prompt.left() + 30, prompt.top() + 3.5, 3, 7), 0, 0, 0);
    const qreal chips = prompt.bottom() + 4;
    for (int i = 0; i < 3; ++i)
        s.box(i == 0 ? s.pal.accent : s.pal.line, QRectF(a.left() + i * 15, chips, 12, 5), 0, 0, 2);
    for (int i = 0; i < 5; ++i) {
        // Lines start below the chips, 5 high, and a gap of 5, then step by 9. The fifth starts 64
        // below the top of the inset area and ends at 71.
        const QRectF line(a.left(), chips + 5 + 5 + i * 9, a.width(), 7);
        const bool hi = i == 2;
        if (hi)
            s.fill(line, s.pal.accent);
        s.box(hi ? s.pal.bg : s.pal.muted, QRectF(line.left() + 2, line.top() + 2, 6, 3), 0, 0, 1);
        // Each bar is 4 longer than the one before, from 36 to 52. On the lit line the background
        // colour replaces the text colour to stand out from the accent.
        s.box(hi ? s.pal.bg : s.pal.text, QRectF(line.left() + 11, line.top() + 2, 36 + 4 * i, 3), 0, 0, 1);
    }
}

void deck(const Sketch &s)
{
    const auto parts = columns(inset(s.area, 8), {3, 4}, 6);
    const QRectF &left = parts[0];
    // The three bars and two gaps of 3 add up to 20, so starting 10 above the middle centres them.
    s.stack(left.left(), left.center().y() - 10,
            {{{22, 3}, s.pal.accent2}, {{34, 8}, s.pal.text}, {{30, 3}, s.pal.muted}}, 3);
    const QPointF centre = parts[1].center();
    // The turn is in radians and is converted for the painter, which takes degrees: 0.2 is about
    // 11.5.
    struct Card {
        qreal w, h, shift, turn, opacity;
    };
    // Listed from back to front, since each card is painted over the one before. The last is
    // neither shifted nor turned, and the exact test for a shift of 0 below picks it out for the
    // outline.
    for (const Card &card : {Card{24, 34, 14, 0.2, 0.7}, Card{26, 36, 7, 0.1, 0.85}, Card{28, 40, 0, 0, 1}}) {
        // Each card starts from the same transform; without save and restore the shifts and turns
        // would add up from card to card.
        s.p.save();
        // Moved first, then turned: the face is centred on the origin, so each card turns about
        // its own middle and not about the corner of the box.
        s.p.translate(centre + QPointF(card.shift, 0));
        s.p.rotate(qRadiansToDegrees(card.turn));
        const QRectF face(-card.w / 2, -card.h / 2, card.w, card.h);
        s.box(withOpacity(s.pal.text, card.opacity), face, 0, 0, 4);
        if (card.shift == 0)
            s.outline(face, s.pal.accent, 2, 4);
        s.p.restore();
    }
}

void lounge(const Sketch &s)
{
    const QRectF a = inset(s.area, 8);
    // Leaves 16 at the bottom, 12 for the row of tiles and 4 between. The five tiles keep a fixed
    // width and span 4 * 25 + 22 = 122.
    const QRectF picture(a.left(), a.top(), a.width(), a.height() - 4 - 12);
    s.box(s.pal.surfaceHi, picture, 0, 0, 4);
    s.box(s.pal.accent, QRectF(picture.left() + 4, picture.bottom() - 8, 20, 4));
    for (int i = 0; i < 5; ++i)
        s.box(i == 1 ? s.pal.accent : s.pal.surface, QRectF(a.left() + i * 25, a.bottom() - 12, 22, 12));
}

void madlib(const Sketch &s)
{
    const QRectF a = inset(s.area, 8);
    struct Piece {
        qreal w, h;
        QColor color;
    };
    const Piece sentence[] = {{22, 6, s.pal.text},      {16, 7, s.pal.accent}, {12, 6, s.pal.text},
                              {24, 7, s.pal.surfaceHi}, {10, 6, s.pal.text},   {18, 7, s.pal.surfaceHi}};
    qreal x = a.left();
    qreal y = a.top();
    for (const Piece &piece : sentence) {
        // Wraps like text: a piece that would pass the right edge starts a new line, except at the
        // start of a line, where wrapping would only leave an empty one. In a width of 100 the
        // first five pieces end at 96, so the sixth, 18 wide, goes to the second line.
        if (x > a.left() && x + piece.w > a.right()) {
            x = a.left();
            y += 7 + 3;
        }
        // Every line is 7 high, so a piece 6 high sits half a unit lower to share the same middle.
        s.box(piece.color, QRectF(x, y + (7 - piece.h) / 2, piece.w, piece.h), 0, 0, 2);
        x += piece.w + 3;
    }
    for (int i = 0; i < 5; ++i)
        s.box(i == 0 ? s.pal.accent : s.pal.surfaceHi, QRectF(a.left() + i * 19, a.bottom() - 24, 16, 24));
}

void matchday(const Sketch &s)
{
    const auto parts = columns(inset(s.area, 8), {3, 2}, 6);
    const QRectF &left = parts[0];
    // The rows are 9 high and step by 12; the first is marked by both an outline and a different
    // colour for its small bar.
    for (int i = 0; i < 4; ++i) {
        const QRectF row(left.left(), left.top() + i * 12, left.width(), 9);
        s.box(s.pal.surface, row, 0, 0, 2);
        if (i == 0)
            s.outline(row, s.pal.accent, 1.5, 2);
        s.box(i == 0 ? s.pal.accent2 : s.pal.muted, QRectF(row.left() + 3, row.top() + 2.5, 8, 4), 0, 0, 1);
        s.box(s.pal.text, QRectF(row.left() + 14, row.top() + 3, 30, 3), 0, 0, 1);
    }
    const QRectF &right = parts[1];
    s.box(s.pal.surface, right);
    const QRectF inner = inset(right, 4);
    s.stack(inner.left(), inner.top(), {{{24, 5}, s.pal.text}, {{28, 6}, s.pal.accent}, {{28, 6}, s.pal.surfaceHi}}, 4,
            2);
}

void easy(const Sketch &s)
{
    const auto tiles = columns(inset(s.area, 8), {1, 1, 1}, 4);
    struct Tile {
        QColor fill, border;
        qreal width;
        QColor bar;
    };
    // One look per tile, matched by index, so this array and the three column weights above must
    // keep the same length.
    const Tile looks[] = {{s.pal.accent, s.pal.accent2, 2, s.pal.bg},
                          {s.pal.text, s.pal.text, 1, s.pal.bg},
                          {s.pal.bg, s.pal.text, 1, s.pal.text}};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Tile &look = looks[i];
        s.box(look.fill, tiles[i], 0, 0, 4);
        s.outline(tiles[i], look.border, look.width, 4);
        // Subtracting half of 14 by 5 from the centre puts the bar in the middle of the tile.
        s.box(look.bar, QRectF(tiles[i].center() - QPointF(7, 2.5), QSizeF(14, 5)), 0, 0, 2);
    }
}

void wall(const Sketch &s)
{
    const QRectF a = inset(s.area, 6);
    const QColor cell = withOpacity(s.pal.surfaceHi, 0.7);
    const qreal w = a.width() / 7;
    const qreal h = a.height() / 3;
    // Each cell gives up 1.5 on every side, so neighbours are 3 apart and the outer ones stand 1.5
    // inside the area.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 7; ++col)
            s.fill(QRectF(a.left() + col * w + 1.5, a.top() + row * h + 1.5, w - 3, h - 3), cell);
    // Drawn after the grid so that it lies over the middle cells; (15, 22) is half its size of 30
    // by 44, which centres it.
    const QRectF poster(a.center() - QPointF(15, 22), QSizeF(30, 44));
    s.box(s.pal.accent2, poster);
    s.outline(poster, s.pal.accent, 2);
}

} // namespace

Wireframe::Wireframe(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Wireframe::setLayout(int layout)
{
    // An unchanged value neither repaints nor signals. Any integer is stored as given, and paint()
    // deals with those out of range.
    if (layout == m_layout)
        return;
    m_layout = layout;
    // Only schedules a repaint; paint() runs later and reads the new value then.
    update();
    Q_EMIT layoutChanged();
}

void Wireframe::paint(QPainter *painter)
{
    // Any value without a miniature of its own shows the wall.
    const UiLayout layout =
        m_layout >= 0 && m_layout < UiLayout::count ? UiLayout::fromIndex(m_layout) : UiLayout(UiLayout::wall);
    draw(*painter, QRectF(0, 0, width(), height()), layout, LayoutPalette::forLayout(layout));
}

QImage Wireframe::render(UiLayout layout, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Clearing it keeps the corners outside the rounded clip
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), layout, LayoutPalette::forLayout(layout));
    return image;
}

void Wireframe::draw(QPainter &painter, const QRectF &box, UiLayout layout, const LayoutPalette &palette)
{
    // Paired with the restore at the end, so the caller gets its painter back without this clip,
    // pen, brush or font.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    // Set before the background is filled, so that neither it nor any shape running past the box
    // paints over the rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(box, palette.bg);
    const Sketch sketch(painter, box, palette);
    using Draw = void (*)(const Sketch &);
    // Entries must stand in the order of the layout indexes. One too many doesn't compile, but one
    // too few leaves a null pointer at the end, which would crash when called.
    static constexpr Draw kMiniatures[UiLayout::count] = {
        marquee, control, spotlight,  prime,   hub,  daylight, cable,  indexList, glass, bento, mosaic,
        tonight, globe,   playground, console, deck, lounge,   madlib, matchday,  easy,  wall,
    };
    kMiniatures[layout.index()](sketch);
    painter.restore();
}

} // namespace brintle
