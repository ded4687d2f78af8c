#pragma once

#include "models/ui_layout.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace brintle {

class LayoutPalette;

// The miniature of one home layout on its picker card: bars for text, blocks for pictures and
// panels, the layout's highlight in its accent. Always in the palette of the layout it shows,
// never the current one, so every card previews its own colours. Sizes are logical pixels:
// on a wider card only the weighted cells grow.
class Wireframe : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The layout's index; an index past the table draws the wall.
    Q_PROPERTY(int layout READ layout WRITE setLayout NOTIFY layoutChanged FINAL)

public:
    explicit Wireframe(QQuickItem *parent = nullptr);

    [[nodiscard]] int layout() const { return m_layout; }
    void setLayout(int layout);

    void paint(QPainter *painter) override;

    // Draws the miniature of the layout into the box in the given palette.
    static void draw(QPainter &painter, const QRectF &box, UiLayout layout, const LayoutPalette &palette);
    // The miniature at this logical size in the layout's own palette, transparent outside its
    // rounded corners.
    [[nodiscard]] static QImage render(UiLayout layout, QSize size);

Q_SIGNALS:
    void layoutChanged();

private:
    int m_layout = 0;
};

} // namespace brintle
