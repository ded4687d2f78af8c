/*
 * Filters the key presses of one slider, turning up and down into focus moves through SpatialFocus
 * and letting the other keys through.
 */
#include "controls/tv_slider.h"

#include "controls/key_table.h"
#include "controls/spatial_focus.h"

#include <QKeyEvent>

namespace brintle {

void TvSliderKeys::setSlider(QQuickItem *slider)
{
    if (slider == m_slider)
        return;
    if (m_slider)
        m_slider->removeEventFilter(this);
    m_slider = slider;
    if (m_slider) {
        m_slider->installEventFilter(this);
        SpatialFocus::follow(m_slider);
    }
    Q_EMIT sliderChanged();
}

bool TvSliderKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_slider || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const KeyRole role = keyRole(key->key());
    if (role != KeyRole::up && role != KeyRole::down)
        return false;
    // Repeats are consumed as well, so a held key does not reach the slider's own handling.
    key->accept();
    if (!key->isAutoRepeat()) {
        if (SpatialFocus *focus = SpatialFocus::of(m_slider->window())) {
            focus->move(m_slider, role == KeyRole::up ? FocusDirection::up : FocusDirection::down);
            // After a move the repeats go to the newly focused control, where this filter does not
            // see them, so the window's focus object has to drop them.
            focus->swallowRepeats(key->key());
        }
    }
    return true;
}

} // namespace brintle
