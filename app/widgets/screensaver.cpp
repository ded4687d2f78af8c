#include "widgets/screensaver.h"

#include <QJSEngine>

namespace brintle {

Screensaver *Screensaver::instance()
{
    static auto *counters = new Screensaver; // one for the process, like the players it counts
    return counters;
}

Screensaver *Screensaver::create(QQmlEngine *, QJSEngine *)
{
    Screensaver *counters = instance();
    QJSEngine::setObjectOwnership(counters, QJSEngine::CppOwnership);
    return counters;
}

void Screensaver::raiseBusy()
{
    ++m_busy;
    Q_EMIT busyChanged();
}

void Screensaver::lowerBusy()
{
    if (m_busy == 0)
        return;
    --m_busy;
    Q_EMIT busyChanged();
}

void Screensaver::showPreview()
{
    ++m_preview;
    Q_EMIT previewChanged();
}

} // namespace brintle
