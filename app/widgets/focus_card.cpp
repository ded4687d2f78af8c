#include "widgets/focus_card.h"

#include "controls/key_table.h"

#include <QKeyEvent>

namespace brintle {

FocusCardItem::FocusCardItem(QQuickItem *parent) : FocusSurfaceItem(parent)
{
    connect(this, &FocusSurfaceItem::focusedChanged, this, &FocusCardItem::lookChanged);
}

void FocusCardItem::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    m_tv = tv;
    Q_EMIT tvChanged();
    Q_EMIT lookChanged();
}

qreal FocusCardItem::focusScale() const
{
    if (!focused())
        return 1.0;
    return m_tv ? kTvScale : kDesktopScale;
}

void FocusCardItem::keyPressEvent(QKeyEvent *event)
{
    // Cards answer the activate keys only; the menu keys go on to whoever holds the card.
    if (pressRole(*event) == KeyRole::menu) {
        event->ignore();
        return;
    }
    FocusSurfaceItem::keyPressEvent(event);
}

} // namespace brintle
