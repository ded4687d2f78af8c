#pragma once

#include <QObject>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// How the interface is laid out in `available`: on a canvas `width` wide with the window's
// aspect ratio, drawn scaled to fill it; or directly (scale 1, the space as given) when
// scaling is off, the width is not positive, or the space is empty or not finite.
struct CanvasGeometry {
    QSizeF size;
    double scale = 1;
    bool direct = true;

    bool operator==(const CanvasGeometry &) const = default;
};
[[nodiscard]] CanvasGeometry canvasGeometry(bool enabled, int width, QSizeF available);

// Whether TV mode is on. One value for the whole interface: sheets and dialogs are drawn
// outside the item tree, so a value handed down the tree would not reach them. Off until the
// application root sets it; bindings are told only when it changes.
class TvScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY tvChanged FINAL)

public:
    [[nodiscard]] static TvScope *instance();
    static TvScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);

Q_SIGNALS:
    void tvChanged();

private:
    TvScope() = default;
    bool m_tv = false;
};

// Lays its children out on a canvas of `canvasWidth` logical pixels while `active`, scaled
// to fill the space it is given (see canvasGeometry); otherwise directly in that space.
class TvCanvas : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(int canvasWidth READ canvasWidth WRITE setCanvasWidth NOTIFY canvasWidthChanged FINAL)
    Q_PROPERTY(qreal contentScale READ contentScale NOTIFY contentScaleChanged FINAL)
    Q_PROPERTY(QQuickItem *contentItem READ contentItem CONSTANT FINAL)
    Q_PROPERTY(QQmlListProperty<QObject> contentData READ contentData FINAL)
    Q_CLASSINFO("DefaultProperty", "contentData")

public:
    explicit TvCanvas(QQuickItem *parent = nullptr);

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] int canvasWidth() const { return m_canvasWidth; }
    void setCanvasWidth(int width);
    [[nodiscard]] qreal contentScale() const { return m_geometry.scale; }
    [[nodiscard]] QQuickItem *contentItem() const { return m_content; }
    [[nodiscard]] QQmlListProperty<QObject> contentData();

    // The scale of the canvas `item` is laid out on; 1 outside any canvas.
    [[nodiscard]] static qreal scaleAt(const QQuickItem *item);
    [[nodiscard]] static TvCanvas *around(const QQuickItem *item);

Q_SIGNALS:
    void activeChanged();
    void canvasWidthChanged();
    void contentScaleChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QQuickItem *m_content;
    bool m_active = false;
    int m_canvasWidth = 1280;
    CanvasGeometry m_geometry;
};

// Keeps its children off the edges a television may cut: 44 logical pixels left and right,
// 28 top and bottom, in TV mode only.
class TvSafe : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *contentItem READ contentItem CONSTANT FINAL)
    Q_PROPERTY(QQmlListProperty<QObject> contentData READ contentData FINAL)
    Q_CLASSINFO("DefaultProperty", "contentData")

public:
    static constexpr int kSideMargin = 44;
    static constexpr int kTopBottomMargin = 28;

    explicit TvSafe(QQuickItem *parent = nullptr);

    [[nodiscard]] QQuickItem *contentItem() const { return m_content; }
    [[nodiscard]] QQmlListProperty<QObject> contentData();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QQuickItem *m_content;
};

} // namespace brintle
