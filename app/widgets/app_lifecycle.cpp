/*
 * Funnels each signal into update, which rebuilds the whole standing from current values, so
 * repeated signals do no harm.
 */
#include "widgets/app_lifecycle.h"

#include <QGuiApplication>

namespace brintle {

AppLifecycle::AppLifecycle(QWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::update);
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Set before update reads it, and not cleared again.
        m_quitting = true;
        update();
    });
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &AppLifecycle::update);
    // Takes in the state at construction; no outsider can be connected to changed yet, so the
    // owner reads state().
    update();
}

void AppLifecycle::update()
{
    AppStanding standing;
    const Qt::ApplicationState app = QGuiApplication::applicationState();
    standing.active = app == Qt::ApplicationActive;
    standing.suspended = app == Qt::ApplicationSuspended;
    standing.quitting = m_quitting;
    // Null also once the window is destroyed.
    if (m_window) {
        const QWindow::Visibility visibility = m_window->visibility();
        standing.exposed = visibility != QWindow::Hidden;
        standing.minimised = visibility == QWindow::Minimized;
    }
    const LifecycleState next = lifecycleStateOf(standing);
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT changed(next);
}

} // namespace brintle
