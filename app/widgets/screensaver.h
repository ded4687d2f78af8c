#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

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

} // namespace brintle
