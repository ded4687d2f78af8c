/*
 * Ties a popup to the canvas it belongs to and to the arrow-key focus. The popup's aboutToShow()
 * leads to showing(), which measures and, if focus is kept, remembers the opener and makes the
 * popup's item the active scope of SpatialFocus; closed() leads to hidden(), which undoes this and
 * returns the focus. measure() also runs when the popup's parent or the area's size or scale
 * changes, and signals only real changes.
 */
#include "controls/popup_guard.h"

#include "controls/key_table.h"
#include "controls/spatial_focus.h"
#include "controls/tv.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace brintle {

PopupGuard::~PopupGuard()
{
    // A guard destroyed while its popup is open must still take its scope off SpatialFocus.
    release();
}

void PopupGuard::setPopup(QObject *popup)
{
    if (popup == m_popup)
        return;
    if (m_popup)
        disconnect(m_popup, nullptr, this, nullptr);
    m_popup = popup;
    if (m_popup) {
        // The Templates popup type is not public API: its signals are reached by name.
        connect(m_popup, SIGNAL(aboutToShow()), this, SLOT(showing()));
        connect(m_popup, SIGNAL(closed()), this, SLOT(hidden()));
        connect(m_popup, SIGNAL(parentChanged()), this, SLOT(measure()));
        // Gives the bindings a scale and area before the popup is first shown.
        measure();
    }
    Q_EMIT popupChanged();
}

void PopupGuard::setKeepsFocus(bool keeps)
{
    if (keeps == m_keepsFocus)
        return;
    m_keepsFocus = keeps;
    Q_EMIT keepsFocusChanged();
}

void PopupGuard::setClosesOnBack(bool closes)
{
    if (closes == m_closesOnBack)
        return;
    m_closesOnBack = closes;
    Q_EMIT closesOnBackChanged();
}

QQuickItem *PopupGuard::parentItem() const
{
    return m_popup ? m_popup->property("parent").value<QQuickItem *>() : nullptr;
}

QQuickItem *PopupGuard::popupItem() const
{
    // The popup's own item holds its background, header, content and footer.
    if (!m_popup)
        return nullptr;
    // That item is not reached directly but as the parent of either part; a part that is unset or
    // not yet parented is passed over.
    for (const char *part : {"background", "contentItem"}) {
        if (auto *item = m_popup->property(part).value<QQuickItem *>(); item && item->parentItem())
            return item->parentItem();
    }
    return nullptr;
}

void PopupGuard::measure()
{
    QQuickItem *parent = parentItem();
    qreal scale = 1;
    QRectF area;
    if (parent) {
        scale = TvCanvas::scaleAt(parent);
        QQuickItem *areaItem = parent->window() ? parent->window()->contentItem() : parent;
        if (TvCanvas *canvas = TvCanvas::around(parent)) {
            QQuickItem *content = canvas->contentItem();
            // The canvas counts only when the parent lies inside its content; otherwise the
            // window's root item stays the area.
            if (content == parent || content->isAncestorOf(parent))
                areaItem = content;
        }
        // The connections belong to one area item, so they are renewed only when it changes.
        if (areaItem != m_areaItem) {
            m_areaItem = areaItem;
            watchArea();
        }
        // In the parent's units the origin is usually not zero: for a parent at (100, 50) in an
        // unscaled 1920 by 1080 canvas, the area is (-100, -50, 1920, 1080).
        area = parent->mapRectFromItem(areaItem, QRectF(0, 0, areaItem->width(), areaItem->height()));
    }
    if (qFuzzyCompare(scale, m_scale) && area == m_area)
        return;
    m_scale = scale;
    m_area = area;
    Q_EMIT geometryChanged();
}

void PopupGuard::watchArea()
{
    // Dropping the old connections first keeps a former area item from triggering measure().
    for (const auto &c : std::as_const(m_areaConnections))
        disconnect(c);
    m_areaConnections.clear();
    if (!m_areaItem)
        return;
    m_areaConnections.append(connect(m_areaItem, &QQuickItem::widthChanged, this, &PopupGuard::measure));
    m_areaConnections.append(connect(m_areaItem, &QQuickItem::heightChanged, this, &PopupGuard::measure));
    if (TvCanvas *canvas = TvCanvas::around(m_areaItem))
        m_areaConnections.append(connect(canvas, &TvCanvas::contentScaleChanged, this, &PopupGuard::measure));
}

void PopupGuard::showing()
{
    measure();
    if (!m_keepsFocus)
        return;
    QQuickItem *item = popupItem();
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    QQuickItem *focused = window->activeFocusItem();
    // Focus on the root item or already inside the popup is no opener to return to.
    if (focused && focused != window->contentItem() && !item->isAncestorOf(focused))
        m_opener = focused;
    m_scope = item;
    // Qt runs the filter installed last first, so SpatialFocus, which adds its own in pushScope(),
    // sees each key before this guard does.
    item->installEventFilter(this);
    if (SpatialFocus *spatial = SpatialFocus::of(window))
        spatial->pushScope(item);
}

void PopupGuard::hidden()
{
    // Copied first, because release() clears m_opener.
    QPointer<QQuickItem> opener = m_opener;
    release();
    // The popup itself hands the focus to the window; the control that opened it gets it back.
    if (opener && opener->window() && opener->isVisible() && opener->isEnabled())
        opener->forceActiveFocus(Qt::TabFocusReason);
}

void PopupGuard::release()
{
    // Null when the popup took no focus or was released before, so calling this twice does no
    // harm.
    if (m_scope) {
        m_scope->removeEventFilter(this);
        if (SpatialFocus *spatial = SpatialFocus::of(m_scope->window()))
            spatial->removeScope(m_scope);
    }
    m_scope = nullptr;
    m_opener = nullptr;
}

bool PopupGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scope || event->type() != QEvent::KeyPress || !m_closesOnBack)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (keyRole(key->key()) != KeyRole::back)
        return false;
    key->accept();
    // Held keys close one popup, not the one under it as well.
    if (!key->isAutoRepeat() && m_popup) {
        // A dialog is rejected, as its own Escape would; other popups just close.
        if (m_popup->metaObject()->indexOfMethod("reject()") >= 0)
            QMetaObject::invokeMethod(m_popup, "reject");
        else
            QMetaObject::invokeMethod(m_popup, "close");
    }
    // Held repeats are consumed too, though they close nothing.
    return true;
}

} // namespace brintle
