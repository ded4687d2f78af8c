#pragma once

#include "services/playback/watch_logic.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace brintle {

// Follows Qt's application state, the window's visibility and the end of the program, and
// reports the players' lifecycle state (lifecycleStateOf) whenever it changes.
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    // `window` may be null (no window yet): only the application state and quitting count.
    explicit AppLifecycle(QWindow *window, QObject *parent = nullptr);

    [[nodiscard]] LifecycleState state() const { return m_state; }

Q_SIGNALS:
    void changed(brintle::LifecycleState state);

private:
    void update();

    QPointer<QWindow> m_window;
    bool m_quitting = false;
    LifecycleState m_state = LifecycleState::resumed;
};

} // namespace brintle
