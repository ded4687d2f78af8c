#include "widgets/sync_host.h"

#include <QGuiApplication>

namespace brintle {

SyncHost::SyncHost(QQuickItem *parent) : QQuickItem(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &SyncHost::applicationStateChanged);
}

void SyncHost::setSync(SyncState *sync)
{
    if (sync == m_sync)
        return;
    m_sync = sync;
    Q_EMIT syncChanged();
}

void SyncHost::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationInactive)
        return;
    const bool foreground = state == Qt::ApplicationActive;
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    if (!m_sync)
        return;
    if (foreground)
        m_sync->resumed();
    else
        m_sync->paused();
}

} // namespace brintle
