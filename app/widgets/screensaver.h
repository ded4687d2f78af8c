#pragma once

#include "services/playback/watch_logic.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// Process-wide counters the idle screensaver reads. `busy` counts the running players (the
// full-screen player, watch pages and the mini player's session): while it is above 0 no idle
// time is counted. `preview` moves whenever someone asks to see the screensaver at once.
class Screensaver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(int preview READ preview NOTIFY previewChanged FINAL)

public:
    [[nodiscard]] static Screensaver *instance();
    static Screensaver *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] int busy() const { return m_busy; }
    [[nodiscard]] int preview() const { return m_preview; }

    // A player started; every raise is matched by one lower when it ends.
    Q_INVOKABLE void raiseBusy();
    // Never below 0, so a player that ends twice cannot hide another one's run.
    Q_INVOKABLE void lowerBusy();
    Q_INVOKABLE void showPreview();

Q_SIGNALS:
    void busyChanged();
    void previewChanged();

private:
    Screensaver() = default;
    int m_busy = 0;
    int m_preview = 0;
};

// Holds `Screensaver.busy` raised for as long as it lives.
class ScreensaverBusy
{
public:
    ScreensaverBusy() { Screensaver::instance()->raiseBusy(); }
    ~ScreensaverBusy() { Screensaver::instance()->lowerBusy(); }
    ScreensaverBusy(const ScreensaverBusy &) = delete;
    ScreensaverBusy &operator=(const ScreensaverBusy &) = delete;
};

class AppLifecycle;

// Counts idle time for the screensaver in whole ticks and says when it shows. One application
// event filter sees every key before the focused control: while the saver shows, keys are
// consumed and a key-down hides it; otherwise any key resets the idle time and goes on. Presses,
// drags and the wheel reset it too (observed, never taken); a mouse merely hovering does not.
// Idle time counts only while the application is in the foreground and no player runs
// (`Screensaver.busy`); `Screensaver.preview` shows the saver at once.
class IdleController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 0: no screensaver.
    Q_PROPERTY(int timeoutMinutes READ timeoutMinutes WRITE setTimeoutMinutes NOTIFY timeoutChanged FINAL)
    Q_PROPERTY(int tickSeconds READ tickSeconds WRITE setTickSeconds NOTIFY timeoutChanged FINAL)
    // An item in the window whose lifecycle counts.
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged FINAL)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged FINAL)

public:
    explicit IdleController(QObject *parent = nullptr);
    ~IdleController() override;

    [[nodiscard]] int timeoutMinutes() const { return m_timeoutMinutes; }
    void setTimeoutMinutes(int minutes);
    [[nodiscard]] int tickSeconds() const { return m_tickSeconds; }
    void setTickSeconds(int seconds);
    [[nodiscard]] QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);

    [[nodiscard]] bool showing() const { return m_showing; }
    // Idle time counted so far, in seconds.
    [[nodiscard]] int idleSeconds() const { return m_idle; }
    [[nodiscard]] bool ticking() const { return m_timer.isActive(); }

    // The timer's step: tests drive the ticks themselves with 0 (no timer) or run them faster;
    // each tick still counts tickSeconds of idle time.
    void setTickInterval(std::chrono::milliseconds interval);
    void tick();
    // A press or drag on the saver.
    Q_INVOKABLE void wake();
    // The application's lifecycle moved (the host's window reports it).
    void lifecycleChanged(LifecycleState state);

Q_SIGNALS:
    void timeoutChanged();
    void hostChanged();
    void showingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restart();
    void setShowing(bool showing);
    void followWindow(QQuickWindow *window);

    int m_timeoutMinutes = 0;
    int m_tickSeconds = 10;
    std::optional<std::chrono::milliseconds> m_tickInterval;
    int m_idle = 0;
    bool m_showing = false;
    bool m_active = true;
    QTimer m_timer;
    QPointer<QQuickItem> m_host;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChanged;
    std::unique_ptr<AppLifecycle> m_lifecycle;
};

} // namespace brintle
