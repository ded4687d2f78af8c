#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// The behaviour under TvPopup, the base of every sheet, dialog and menu. Popups are drawn in the
// window's overlay, outside the item tree and so outside the TV canvas's scale: the guard hands
// the popup the scale of the canvas its parent is laid out on, and the canvas area in the
// parent's units to place itself in. While open it keeps arrow-key focus inside the popup, lets
// Back and Escape close it, and gives the focus back to the control that had it.
class PopupGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *popup READ popup WRITE setPopup NOTIFY popupChanged FINAL)
    // Off for notices: they take no focus and leave the arrow keys to what is under them.
    Q_PROPERTY(bool keepsFocus READ keepsFocus WRITE setKeepsFocus NOTIFY keepsFocusChanged FINAL)
    Q_PROPERTY(bool closesOnBack READ closesOnBack WRITE setClosesOnBack NOTIFY closesOnBackChanged FINAL)
    Q_PROPERTY(qreal scale READ scale NOTIFY geometryChanged FINAL)
    // The canvas (or, outside one, the window) in the popup parent's coordinates.
    Q_PROPERTY(QRectF area READ area NOTIFY geometryChanged FINAL)

public:
    explicit PopupGuard(QObject *parent = nullptr) : QObject(parent) {}
    ~PopupGuard() override;

    [[nodiscard]] QObject *popup() const { return m_popup; }
    void setPopup(QObject *popup);
    [[nodiscard]] bool keepsFocus() const { return m_keepsFocus; }
    void setKeepsFocus(bool keeps);
    [[nodiscard]] bool closesOnBack() const { return m_closesOnBack; }
    void setClosesOnBack(bool closes);
    [[nodiscard]] qreal scale() const { return m_scale; }
    [[nodiscard]] QRectF area() const { return m_area; }

Q_SIGNALS:
    void popupChanged();
    void keepsFocusChanged();
    void closesOnBackChanged();
    void geometryChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void showing();
    void hidden();
    void measure();

private:
    [[nodiscard]] QQuickItem *parentItem() const;
    [[nodiscard]] QQuickItem *popupItem() const;
    void watchArea();
    void release();

    QPointer<QObject> m_popup;
    bool m_keepsFocus = true;
    bool m_closesOnBack = true;
    qreal m_scale = 1;
    QRectF m_area;
    QPointer<QQuickItem> m_opener;
    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_areaItem;
    QList<QMetaObject::Connection> m_areaConnections;
};

} // namespace brintle
