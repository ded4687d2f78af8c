// Draws the four application icons the user chooses from, so they can be drawn again when
// their look changes: make-app-icons <folder> writes crown.png, bold.png, signal.png, screen.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Only the canvas and the background follow this size. The drawings use fixed coordinates laid out
// for 256 by 256, so another value would not scale them.
constexpr int kSize = 256;

// Builds a triangle pointing right, a little wider to the right of the centre than to the left.
// With size 48 at (126, 150) it spans x 106.8 to 152.4 and y 126 to 174.
QPainterPath playButton(QPointF centre, qreal size)
{
    QPainterPath path;
    path.moveTo(centre.x() - size * 0.4, centre.y() - size * 0.5);
    path.lineTo(centre.x() + size * 0.55, centre.y());
    path.lineTo(centre.x() - size * 0.4, centre.y() + size * 0.5);
    path.closeSubpath();
    return path;
}

// Besides painting the rounded square, this leaves the painter without a pen, and the shapes drawn
// next rely on that to have no outline. The gradient stays as the brush, so callers set their own
// before drawing.
void background(QPainter &p, QColor top, QColor bottom)
{
    QLinearGradient gradient(0, 0, 0, kSize);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(8, 8, kSize - 16, kSize - 16), 52, 52);
}

void drawCrown(QPainter &p)
{
    background(p, QColor(0x3b, 0x1f, 0x6e), QColor(0x1a, 0x0c, 0x36));
    QPainterPath shape;
    shape.moveTo(48, 190);
    shape.lineTo(40, 80);
    shape.lineTo(92, 126);
    shape.lineTo(128, 58);
    shape.lineTo(164, 126);
    shape.lineTo(216, 80);
    shape.lineTo(208, 190);
    shape.closeSubpath();
    // Cut out rather than painted over, so the background gradient shows through the triangle.
    shape = shape.subtracted(playButton(QPointF(126, 150), 48));
    p.setBrush(QColor(0xf5, 0xc2, 0x42));
    p.drawPath(shape);
    for (const QPointF tip : {QPointF(40, 80), QPointF(128, 58), QPointF(216, 80)})
        p.drawEllipse(tip, 12, 12);
}

void drawBold(QPainter &p)
{
    background(p, QColor(0xd6, 0x33, 0x2f), QColor(0x8c, 0x12, 0x1a));
    QPainterPath stem;
    stem.addRoundedRect(QRectF(60, 40, 92, 176), 10, 10);
    QPainterPath top;
    top.addEllipse(QRectF(90, 40, 100, 86));
    QPainterPath bottom;
    bottom.addEllipse(QRectF(90, 112, 114, 104));
    // United into one outline: as separate subpaths under the default odd-even fill, the overlaps
    // of stem and bowls would turn into holes.
    QPainterPath letter = stem.united(top).united(bottom);
    QPainterPath lower;
    lower.addEllipse(QRectF(104, 134, 72, 60));
    letter = letter.subtracted(lower);
    QPainterPath upper;
    upper.addRoundedRect(QRectF(92, 66, 62, 34), 14, 14);
    letter = letter.subtracted(upper);
    p.setBrush(Qt::white);
    p.drawPath(letter);
    // Sits inside the lower hole, x 126 to 154.5 and y 149 to 179, in the same white as the
    // letter.
    p.drawPath(playButton(QPointF(138, 164), 30));
}

void drawSignal(QPainter &p)
{
    background(p, QColor(0x11, 0x8a, 0x7e), QColor(0x06, 0x45, 0x4a));
    p.setBrush(Qt::white);
    p.drawPath(playButton(QPointF(86, 128), 76));
    QPen wave(Qt::white, 14, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so each arc runs from -45 to 45 degrees, facing
    // right. Radii 30 apart with a pen 14 wide leave gaps of 16.
    for (const int radius : {44, 74, 104})
        p.drawArc(QRectF(110 - radius, 128 - radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
}

void drawScreen(QPainter &p)
{
    background(p, QColor(0x25, 0x63, 0xeb), QColor(0x0f, 0x2a, 0x6b));
    p.setBrush(Qt::white);
    QPainterPath tv;
    tv.addRoundedRect(QRectF(36, 56, 184, 124), 16, 16);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(50, 70, 156, 96), 8, 8);
    p.drawPath(tv.subtracted(glass));
    p.drawRoundedRect(QRectF(84, 196, 88, 14), 7, 7);
    // The neck starts at the set's lower edge, 56 + 124 = 180, and runs 2 into the foot at 196, so
    // no seam shows.
    p.drawRect(QRectF(120, 180, 16, 18));
    p.drawPath(playButton(QPointF(124, 118), 52));
}

bool draw(const QDir &folder, const char *name, const std::function<void(QPainter &)> &paint)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; the margin and the rounded corners need this fill
    // to be transparent.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    }
    const QString path = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-app-icons <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // The first failure stops the chain; icons already written stay in the folder.
    const bool ok = draw(folder, "crown", drawCrown) && draw(folder, "bold", drawBold)
        && draw(folder, "signal", drawSignal) && draw(folder, "screen", drawScreen);
    return ok ? 0 : 1;
}
