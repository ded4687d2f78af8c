/*
 * Fits the interface to a television: TvCanvas scales its children from a canvas of fixed width,
 * and TvSafe insets them while TvScope says TV mode is on. Both forward declared children to an
 * inner content item, so only that item is resized, scaled or moved. Changes of size, property or
 * mode end in relayout(), which works everything out again from the current values.
 */
#include "controls/tv.h"

#include <QJSEngine>
#include <QQmlListReference>

#include <cmath>

namespace brintle {

namespace {

// Goes through the item's own data property, so visual children get their parent item and other
// objects are kept as resources, as in plain QML.
QQmlListReference contentList(QQmlListProperty<QObject> *p)
{
    return {static_cast<QQuickItem *>(p->data), "data"};
}

// Children declared inside a layout item go to its inner content item.
QQmlListProperty<QObject> forwardedData(QObject *owner, QQuickItem *content)
{
    return {owner,
            content,
            [](QQmlListProperty<QObject> *p, QObject *o) { contentList(p).append(o); },
            [](QQmlListProperty<QObject> *p) { return contentList(p).count(); },
            [](QQmlListProperty<QObject> *p, qsizetype i) { return contentList(p).at(i); },
            [](QQmlListProperty<QObject> *p) { contentList(p).clear(); }};
}

} // namespace

CanvasGeometry canvasGeometry(bool enabled, int width, QSizeF available)
{
    const double w = available.width();
    const double h = available.height();
    // Past this check the width is a safe divisor and both results are finite for ordinary sizes.
    if (!enabled || width <= 0 || !std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return {available, 1.0, true};
    // A space of 1920 by 1080 with width 1280 gives a canvas of 1280 by 720 at scale 1.5.
    const double canvasWidth = width;
    return {QSizeF(canvasWidth, h * canvasWidth / w), w / canvasWidth, false};
}

TvScope *TvScope::instance()
{
    static auto *scope = new TvScope; // one flag for the process, like the QML engines that read it
    return scope;
}

TvScope *TvScope::create(QQmlEngine *, QJSEngine *)
{
    TvScope *scope = instance();
    QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}

void TvScope::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    m_tv = tv;
    Q_EMIT tvChanged();
}

TvCanvas::TvCanvas(QQuickItem *parent) : QQuickItem(parent), m_content(new QQuickItem(this))
{
    // Scaling about the default centre would push the content away from the canvas's top left
    // corner.
    m_content->setTransformOrigin(QQuickItem::TopLeft);
}

void TvCanvas::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    relayout();
    Q_EMIT activeChanged();
}

void TvCanvas::setCanvasWidth(int width)
{
    if (width == m_canvasWidth)
        return;
    m_canvasWidth = width;
    relayout();
    Q_EMIT canvasWidthChanged();
}

QQmlListProperty<QObject> TvCanvas::contentData()
{
    return forwardedData(this, m_content);
}

TvCanvas *TvCanvas::around(const QQuickItem *item)
{
    // The search starts at the parent, so a canvas is not around itself.
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (auto *canvas = qobject_cast<TvCanvas *>(p))
            return canvas;
    }
    return nullptr;
}

qreal TvCanvas::scaleAt(const QQuickItem *item)
{
    // A canvas is not laid out at its own scale and gets 1 here, even when nested. For other items
    // only the innermost canvas counts; scales are not multiplied.
    const TvCanvas *canvas = qobject_cast<const TvCanvas *>(item) ? nullptr : around(item);
    return canvas ? canvas->contentScale() : 1.0;
}

void TvCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void TvCanvas::relayout()
{
    const CanvasGeometry geometry = canvasGeometry(m_active, m_canvasWidth, size());
    const bool scaleChanged = geometry.scale != m_geometry.scale;
    // Stored before the signal, so that handlers reading contentScale get the new value.
    m_geometry = geometry;
    m_content->setSize(geometry.size);
    m_content->setScale(geometry.scale);
    if (scaleChanged)
        Q_EMIT contentScaleChanged();
}

TvSafe::TvSafe(QQuickItem *parent) : QQuickItem(parent), m_content(new QQuickItem(this))
{
    connect(TvScope::instance(), &TvScope::tvChanged, this, &TvSafe::relayout);
    relayout();
}

QQmlListProperty<QObject> TvSafe::contentData()
{
    return forwardedData(this, m_content);
}

void TvSafe::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    relayout();
}

void TvSafe::relayout()
{
    const bool tv = TvScope::instance()->tv();
    const qreal side = tv ? kSideMargin : 0;
    const qreal topBottom = tv ? kTopBottomMargin : 0;
    m_content->setPosition(QPointF(side, topBottom));
    // A space 80 wide in TV mode would come to 80 - 88 = -8, so the size stops at zero.
    m_content->setSize(QSizeF(std::max(0.0, width() - 2 * side), std::max(0.0, height() - 2 * topBottom)));
}

} // namespace brintle
