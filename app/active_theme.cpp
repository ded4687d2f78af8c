/*
 * Keeps the palette that QML draws with and moves it from one theme to the next. apply() takes the
 * palette on screen as the start and the new theme as the target; each animation step blends the
 * two into m_current and emits changed(). The text scale stands apart, with its own signal.
 */
#include "active_theme.h"

#include <cmath>

#include <QJSEngine>

namespace brintle {

ActiveTheme::ActiveTheme()
    : m_target(Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::marquee, false)),
      m_from(LayoutPalette::of(m_target)),
      m_current(m_from)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kAnimationMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const LayoutPalette target = LayoutPalette::of(m_target);
        m_current = m_from.lerp(&target, value.toDouble());
        Q_EMIT changed();
    });
}

ActiveTheme *ActiveTheme::instance()
{
    static auto *theme = new ActiveTheme; // lives as long as the process, like the QML engines
    return theme;
}

ActiveTheme *ActiveTheme::create(QQmlEngine *, QJSEngine *)
{
    ActiveTheme *theme = instance();
    // Without this the QML engine could delete the object that instance() goes on handing out.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

AppTheme::TvControls ActiveTheme::controls() const
{
    if (m_target.tvControls)
        return *m_target.tvControls;
    AppTheme::TvControls desktop;
    desktop.filledLabelPoints = 11;
    desktop.filledPaddingH = 20;
    desktop.filledPaddingV = 10;
    desktop.filledMinHeight = 40;
    desktop.focusBorder = 0;
    return desktop;
}

void ActiveTheme::setTextScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    if (qFuzzyCompare(scale, m_textScale))
        return;
    m_textScale = scale;
    Q_EMIT textScaleChanged();
}

void ActiveTheme::apply(const AppTheme &theme)
{
    m_animation.stop();
    // Half way between two themes, a third one starts from that mix, so the colours do not jump
    // back.
    m_from = m_current;
    m_target = theme;
    if (m_animation.duration() <= 0) {
        m_current = LayoutPalette::of(m_target);
        Q_EMIT changed();
        return;
    }
    m_animation.start();
}

} // namespace brintle
