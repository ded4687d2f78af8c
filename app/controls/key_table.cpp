/*
 * Sorts Qt key codes into the roles the controls act on. keyRole() holds the whole mapping, and
 * pressRole() and opensTextField() narrow its answer, so a key added to the switch reaches them
 * too.
 */
#include "controls/key_table.h"

#include <QKeyEvent>

namespace brintle {

KeyRole keyRole(int key)
{
    switch (key) {
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return KeyRole::activate;
    case Qt::Key_Back:
    case Qt::Key_Escape:
        return KeyRole::back;
    case Qt::Key_Menu:
    case Qt::Key_Info:
    case Qt::Key_Yellow:
        return KeyRole::menu;
    case Qt::Key_Up:
        return KeyRole::up;
    case Qt::Key_Down:
        return KeyRole::down;
    case Qt::Key_Left:
        return KeyRole::left;
    case Qt::Key_Right:
        return KeyRole::right;
    default:
        return KeyRole::none;
    }
}

KeyRole pressRole(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return KeyRole::none;
    return keyRole(event.key());
}

bool opensTextField(int key)
{
    // Space has the activate role as well, so it is ruled out by key: Return gives true, Space and
    // Escape give false.
    return key != Qt::Key_Space && keyRole(key) == KeyRole::activate;
}

bool isArrow(KeyRole role)
{
    return role == KeyRole::up || role == KeyRole::down || role == KeyRole::left || role == KeyRole::right;
}

} // namespace brintle
