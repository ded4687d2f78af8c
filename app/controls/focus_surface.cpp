/*
 * Turns pointer and key input into `tap` and `longPress`, with the surface's abilities following
 * from which of the two signals has a receiver. updateActions() works that out on completion and
 * whenever connections change, and switches tab focus, mouse buttons and hover to match. A mouse
 * press starts a timer, and either the timer makes it a long press or the release makes it a tap.
 * The list model at the end is separate and offers a fixed table of tab keys with translated
 * labels.
 */
#include "controls/focus_surface.h"

#include "controls/key_table.h"
#include "controls/spatial_focus.h"
#include "l10n/l10n.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStyleHints>

#include <array>

namespace brintle {

FocusSurfaceItem::FocusSurfaceItem(QQuickItem *parent) : QQuickItem(parent)
{
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // The press may have ended or the handler gone by the time the timer fires.
        if (!m_pressed || !m_hasLongPress)
            return;
        // Marks the press as used up, so the release that follows does not also count as a tap.
        m_longPressed = true;
        Q_EMIT longPress();
    });
    setFlag(ItemHasContents, false);
}

void FocusSurfaceItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
}

void FocusSurfaceItem::setAutofocus(bool autofocus)
{
    if (autofocus == m_autofocus)
        return;
    m_autofocus = autofocus;
    Q_EMIT autofocusChanged();
    tryAutofocus();
}

void FocusSurfaceItem::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    Q_EMIT labelChanged();
}

void FocusSurfaceItem::setLongPressMs(int ms)
{
    if (ms == m_longPress.interval())
        return;
    m_longPress.setInterval(ms);
    Q_EMIT longPressMsChanged();
}

void FocusSurfaceItem::componentComplete()
{
    QQuickItem::componentComplete();
    // Connections made while the item was being built were passed over by connectNotify() and are
    // counted here in one go.
    updateActions();
    SpatialFocus::follow(this);
    tryAutofocus();
}

void FocusSurfaceItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemActiveFocusHasChanged) {
        Q_EMIT focusedChanged();
        Q_EMIT focusChange(value.boolValue);
    } else if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
        tryAutofocus();
    }
}

void FocusSurfaceItem::connectNotify(const QMetaMethod &signal)
{
    QQuickItem::connectNotify(signal);
    if (isComponentComplete())
        updateActions();
}

void FocusSurfaceItem::disconnectNotify(const QMetaMethod &signal)
{
    QQuickItem::disconnectNotify(signal);
    // A receiver that is being destroyed disconnects while holding the signal lock, which
    // isSignalConnected takes again: asking now would hang the program at exit.
    if (isComponentComplete())
        QMetaObject::invokeMethod(this, [this] { updateActions(); }, Qt::QueuedConnection);
}

void FocusSurfaceItem::updateActions()
{
    // Compared with the state afterwards, so swapping a tap handler for a long press handler sends
    // no change: the surface was and stays a control.
    const bool hadAny = actionable();
    m_hasTap = isSignalConnected(QMetaMethod::fromSignal(&FocusSurfaceItem::tap));
    m_hasLongPress = isSignalConnected(QMetaMethod::fromSignal(&FocusSurfaceItem::longPress));
    const bool any = actionable();
    setActiveFocusOnTab(any);
    setAcceptedMouseButtons(any ? Qt::LeftButton : Qt::NoButton);
    setAcceptHoverEvents(any);
    // An inert surface must not keep the focus, or keys would go to an item that does nothing with
    // them.
    if (!any && hasFocus())
        setFocus(false);
    if (any != hadAny)
        Q_EMIT actionableChanged();
}

void FocusSurfaceItem::tryAutofocus()
{
    // Called again from several places until all the conditions hold together; an early call
    // simply does nothing.
    if (!m_autofocus || m_autofocusDone || !isComponentComplete() || !actionable() || !window() || !isVisible())
        return;
    // The focus is taken once in the item's life, so hiding and showing it later does not pull the
    // focus away from where the user moved it.
    m_autofocusDone = true;
    forceActiveFocus(Qt::OtherFocusReason);
}

void FocusSurfaceItem::keyPressEvent(QKeyEvent *event)
{
    // A key acts only when its own handler exists. Activate on a surface with just a long press is
    // ignored, like any unknown key, so that a parent can take it.
    switch (pressRole(*event)) {
    case KeyRole::activate:
        if (m_hasTap) {
            event->accept();
            Q_EMIT tap();
            return;
        }
        break;
    case KeyRole::menu:
        if (m_hasLongPress) {
            event->accept();
            Q_EMIT longPress();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

void FocusSurfaceItem::mousePressEvent(QMouseEvent *event)
{
    if (!actionable()) {
        event->ignore();
        return;
    }
    event->accept();
    m_longPressed = false;
    setPressed(true);
    if (m_hasLongPress)
        m_longPress.start();
}

void FocusSurfaceItem::mouseMoveEvent(QMouseEvent *event)
{
    const bool inside = contains(event->position());
    // Leaving the surface ends the long press for good, as coming back does not restart the timer.
    // Press, drag out, drag back in and release therefore gives a tap, however long it took.
    if (!inside)
        m_longPress.stop();
    setPressed(inside && !m_longPressed);
}

void FocusSurfaceItem::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress.stop();
    // Decided before the two flags are reset below, since it depends on both.
    const bool click = m_pressed && !m_longPressed && contains(event->position());
    setPressed(false);
    m_longPressed = false;
    if (click && m_hasTap)
        Q_EMIT tap();
}

// Another item, such as a scrolling view, can take the pointer over in mid-press; the press is
// then dropped without a tap.
void FocusSurfaceItem::mouseUngrabEvent()
{
    m_longPress.stop();
    m_longPressed = false;
    setPressed(false);
}

void FocusSurfaceItem::hoverEnterEvent(QHoverEvent *)
{
    setHovered(true);
}

void FocusSurfaceItem::hoverLeaveEvent(QHoverEvent *)
{
    setHovered(false);
}

void FocusSurfaceItem::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

void FocusSurfaceItem::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Q_EMIT hoveredChanged();
}

namespace {

struct SoftKey {
    const char *label;
    int tab;
};

// Row order is display order and differs from the tab numbers: row 0, GUIDE, opens tab 2.
constexpr std::array<SoftKey, 6> kSoftKeys{{
    {"GUIDE", 2},
    {"CHANNELS", 1},
    {"MOVIES", 3},
    {"SERIES", 4},
    {"SEARCH", 5},
    {"SETTINGS", 6},
}};

} // namespace

SoftKeysModel::SoftKeysModel(QObject *parent) : QAbstractListModel(parent)
{
    // The rows never change, so a new language only needs the labels read again.
    connect(L10n::instance(), &L10n::changed, this,
            [this] { Q_EMIT dataChanged(index(0), index(rowCount() - 1), {LabelRole}); });
}

int SoftKeysModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and those have no children.
    return parent.isValid() ? 0 : int(kSoftKeys.size());
}

QVariant SoftKeysModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index out of range or from another model before the row is used to address the
    // table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SoftKey &key = kSoftKeys.at(size_t(index.row()));
    switch (role) {
    case LabelRole:
        // The table holds the translation key, looked up on each read so that the current language
        // applies.
        return brintle::tr(QString::fromLatin1(key.label));
    case TabRole:
        return key.tab;
    default:
        return {};
    }
}

QHash<int, QByteArray> SoftKeysModel::roleNames() const
{
    return {{LabelRole, "label"}, {TabRole, "tab"}};
}

} // namespace brintle
