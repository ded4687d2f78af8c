/*
 * Turns input events, window lifecycle and player counts into a single showing flag. Each timer
 * tick adds to an idle count that input, playback or leaving the foreground sets back to zero, and
 * reaching the timeout raises the flag. Every change of the flag passes through setShowing, so
 * listeners hear only real changes. The controller needs the application object to exist first,
 * because its constructor hangs the event filter on it.
 */
#include "widgets/screensaver.h"

#include "widgets/app_lifecycle.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>

namespace brintle {

Screensaver *Screensaver::instance()
{
    static auto *counters = new Screensaver; // one for the process, like the players it counts
    return counters;
}

Screensaver *Screensaver::create(QQmlEngine *, QJSEngine *)
{
    Screensaver *counters = instance();
    // The engine would otherwise own what create returns and delete it on teardown, leaving
    // instance() with a dangling pointer.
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

IdleController::IdleController(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &IdleController::tick);
    Screensaver *counters = Screensaver::instance();
    connect(counters, &Screensaver::busyChanged, this, [this, counters] {
        // Both a raise and a lower land here, so a full timeout has to pass after a player ends;
        // only a count above 0 also hides the saver.
        m_idle = 0;
        if (m_showing && counters->busy() > 0)
            setShowing(false);
    });
    // This skips the timeout and busy checks, so a preview shows even with the timeout at 0.
    connect(counters, &Screensaver::previewChanged, this, [this] { setShowing(true); });
    qGuiApp->installEventFilter(this);
    restart();
}

IdleController::~IdleController()
{
    qGuiApp->removeEventFilter(this);
}

void IdleController::setTimeoutMinutes(int minutes)
{
    minutes = std::max(0, minutes);
    if (minutes == m_timeoutMinutes)
        return;
    m_timeoutMinutes = minutes;
    restart();
    Q_EMIT timeoutChanged();
}

void IdleController::setTickSeconds(int seconds)
{
    seconds = std::max(1, seconds);
    if (seconds == m_tickSeconds)
        return;
    m_tickSeconds = seconds;
    restart();
    Q_EMIT timeoutChanged();
}

void IdleController::setTickInterval(std::chrono::milliseconds interval)
{
    m_tickInterval = interval;
    restart();
}

void IdleController::setHost(QQuickItem *host)
{
    if (host == m_host)
        return;
    disconnect(m_windowChanged);
    m_host = host;
    if (host)
        m_windowChanged = connect(host, &QQuickItem::windowChanged, this, &IdleController::followWindow);
    // The signal tells only of later moves, so the window the host already has is taken here.
    followWindow(host ? host->window() : nullptr);
    Q_EMIT hostChanged();
}

void IdleController::followWindow(QQuickWindow *window)
{
    // The second condition lets the first call through even with a null window, so that a
    // lifecycle object is made then too.
    if (window == m_window && m_lifecycle)
        return;
    m_window = window;
    m_lifecycle = std::make_unique<AppLifecycle>(window);
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &IdleController::lifecycleChanged);
    m_active = m_lifecycle->state() == LifecycleState::resumed;
}

void IdleController::restart()
{
    m_timer.stop();
    m_idle = 0;
    // A set interval changes only how often ticks come; an interval of 0 leaves the timer stopped,
    // and tick() must then be called by hand.
    const std::chrono::milliseconds interval = m_tickInterval.value_or(std::chrono::seconds(m_tickSeconds));
    if (m_timeoutMinutes > 0 && interval.count() > 0)
        m_timer.start(interval);
    if (m_showing && m_timeoutMinutes == 0)
        setShowing(false);
}

void IdleController::tick()
{
    if (m_showing || m_timeoutMinutes == 0)
        return;
    // The count is dropped, not paused: after returning or stopping playback the wait starts from
    // nothing.
    if (!m_active || Screensaver::instance()->busy() > 0) {
        m_idle = 0;
        return;
    }
    // The whole step counts, even when the last activity came just before it.
    m_idle += m_tickSeconds;
    // With 10-second ticks and a timeout of 1 minute the sixth tick shows the saver; with 7-second
    // ticks it is the ninth, at 63.
    if (m_idle >= m_timeoutMinutes * 60)
        setShowing(true);
}

void IdleController::wake()
{
    m_idle = 0;
    setShowing(false);
}

void IdleController::lifecycleChanged(LifecycleState state)
{
    m_active = state == LifecycleState::resumed;
    if (m_active)
        m_idle = 0;
}

void IdleController::setShowing(bool showing)
{
    if (showing == m_showing)
        return;
    // Stored before the signal, so a handler that reads showing() gets the new value.
    m_showing = showing;
    Q_EMIT showingChanged();
}

bool IdleController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted while showing, so that no shortcut acts on the key that wakes the saver.
        if (!m_showing)
            break;
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (!m_showing)
            break;
        wake();
        return true;
    case QEvent::KeyRelease:
        if (m_showing)
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        // Pointer input never hides the saver here; that takes a call to wake().
        m_idle = 0;
        return QObject::eventFilter(watched, event);
    case QEvent::MouseMove:
        // A drag; hovering counts for nothing.
        if (static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
            m_idle = 0;
        return QObject::eventFilter(watched, event);
    default:
        return QObject::eventFilter(watched, event);
    }
    // Only key events with the saver hidden get this far.
    m_idle = 0;
    return QObject::eventFilter(watched, event);
}

} // namespace brintle
