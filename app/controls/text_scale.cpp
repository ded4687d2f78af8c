/*
 * Keeps one text scale for the whole process, shared by C++ and QML, and signals only when the
 * cleaned value differs from the current one.
 */
#include "controls/text_scale.h"

#include <QJSEngine>

#include <cmath>

namespace brintle {

TextScale *TextScale::instance()
{
    static auto *scale = new TextScale; // one for the process, like TvScope
    return scale;
}

TextScale *TextScale::create(QQmlEngine *, QJSEngine *)
{
    TextScale *scale = instance();
    QJSEngine::setObjectOwnership(scale, QJSEngine::CppOwnership);
    return scale;
}

void TextScale::setFactor(double factor)
{
    // NaN never equals itself, so letting it through would signal on every set.
    if (!std::isfinite(factor) || factor <= 0)
        factor = 1.0;
    if (factor == m_factor)
        return;
    m_factor = factor;
    Q_EMIT factorChanged();
}

} // namespace brintle
