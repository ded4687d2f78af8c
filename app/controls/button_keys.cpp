/*
 * Filters the events of one button to track whether a pointer or something else last reached it,
 * and shows the ring from that. Events pass on to the button, except the activate keys it does not
 * handle itself, which become a click here.
 */
#include "controls/button_keys.h"

#include "controls/key_table.h"
#include "controls/spatial_focus.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace brintle {

namespace {

// Focus that comes and goes with the window or a popup says nothing of how the user moves.
bool passing(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

void ButtonKeys::setButton(QQuickItem *button)
{
    if (button == m_button)
        return;
    if (m_button)
        m_button->removeEventFilter(this);
    m_button = button;
    m_pointerFocus = false;
    if (m_button) {
        m_button->installEventFilter(this);
        SpatialFocus::follow(m_button);
    }
    // A button that already holds the focus sends no new FocusIn, so the ring is worked out at
    // once.
    setRing(m_button && m_button->hasActiveFocus());
    Q_EMIT buttonChanged();
}

void ButtonKeys::setRing(bool ring)
{
    if (ring == m_ring)
        return;
    m_ring = ring;
    Q_EMIT ringChanged();
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_button)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // After a click, switching windows and back leaves m_pointerFocus true, so the ring stays
        // hidden; after a Tab it stays false and the ring returns.
        if (!passing(reason))
            m_pointerFocus = reason == Qt::MouseFocusReason;
        setRing(!m_pointerFocus);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        setRing(false);
        return false;
    }
    // Pressing a button that already has the focus brings no FocusIn, so the pointer is noted here
    // too.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pointerFocus = true;
        setRing(false);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    m_pointerFocus = false;
    setRing(m_button->hasActiveFocus());
    // Space and Select the button takes itself.
    if (keyRole(key->key()) != KeyRole::activate || key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
        return false;
    // The key is consumed even when it does not click: a held key clicks once, and its repeats or
    // a press on a disabled button do not travel on to a parent.
    key->accept();
    if (!key->isAutoRepeat() && m_button->isEnabled())
        QMetaObject::invokeMethod(m_button, "clicked");
    return true;
}

} // namespace brintle
