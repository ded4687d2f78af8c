#include "controls/button_keys.h"

#include "controls/key_table.h"
#include "controls/spatial_focus.h"

#include <QKeyEvent>

namespace brintle {

void ButtonKeys::setButton(QQuickItem *button)
{
    if (button == m_button)
        return;
    if (m_button)
        m_button->removeEventFilter(this);
    m_button = button;
    if (m_button) {
        m_button->installEventFilter(this);
        SpatialFocus::follow(m_button);
    }
    Q_EMIT buttonChanged();
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_button || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Space and Select the button takes itself.
    if (keyRole(key->key()) != KeyRole::activate || key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
        return false;
    key->accept();
    if (!key->isAutoRepeat() && m_button->isEnabled())
        QMetaObject::invokeMethod(m_button, "clicked");
    return true;
}

} // namespace brintle
