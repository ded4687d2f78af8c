#include "widgets/sync_host.h"

#include "widgets/app_lifecycle.h"

#include <QQuickWindow>

namespace brintle {

namespace {

// Minimised, not shown, or stopped by the system.
bool isAway(LifecycleState state)
{
    return state == LifecycleState::hidden || state == LifecycleState::paused;
}

} // namespace

SyncHost::SyncHost(QQuickItem *parent) : QQuickItem(parent)
{
    m_closeLimit.setSingleShot(true);
    connect(&m_closeLimit, &QTimer::timeout, this, &SyncHost::finishClosing);
    // Made inside a scene, the base class saw the scene before this class was there.
    follow(window());
}

SyncHost::~SyncHost()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void SyncHost::setSync(SyncState *sync)
{
    if (sync == m_sync)
        return;
    m_sync = sync;
    Q_EMIT syncChanged();
}

void SyncHost::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        follow(value.window);
    QQuickItem::itemChange(change, value);
}

void SyncHost::follow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_lifecycle.reset();
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    m_lifecycle = std::make_unique<AppLifecycle>(window);
    m_away = isAway(m_lifecycle->state());
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &SyncHost::lifecycleChanged);
}

void SyncHost::lifecycleChanged(LifecycleState state)
{
    // Quitting is too late for a run to finish; the close of the window had its own.
    if (state == LifecycleState::detached || m_closing != Closing::no)
        return;
    const bool away = isAway(state);
    if (away == m_away)
        return;
    m_away = away;
    if (m_sync)
        m_sync->lifecycle();
}

bool SyncHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_closing == Closing::done)
        return QQuickItem::eventFilter(watched, event);
    if (m_closing == Closing::waiting) {
        event->ignore();
        return true;
    }
    if (!m_sync || !m_sync->signedIn() || !m_sync->autoSync())
        return QQuickItem::eventFilter(watched, event);
    m_sync->lifecycle();
    if (!m_sync->busy())
        return QQuickItem::eventFilter(watched, event);
    m_closing = Closing::waiting;
    m_runEnded = connect(m_sync, &SyncState::updated, this, [this] {
        if (m_sync && !m_sync->busy())
            finishClosing();
    });
    m_closeLimit.start(m_sync->closeLimit());
    event->ignore();
    return true;
}

void SyncHost::finishClosing()
{
    if (m_closing != Closing::waiting)
        return;
    m_closing = Closing::done;
    disconnect(m_runEnded);
    m_closeLimit.stop();
    // Out of the run's own notification, which is still on its way.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_window)
                m_window->close();
        },
        Qt::QueuedConnection);
}

} // namespace brintle
