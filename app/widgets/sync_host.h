#pragma once

#include "services/playback/watch_logic.h"
#include "state/sync_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace brintle {

class AppLifecycle;

// Sits in the root's stack and tells the sync state when the application goes away or comes
// back: the window minimised or no longer shown counts as paused, shown again as resumed. The
// keyboard focus moving to another window is neither, or every click elsewhere would sync.
// Closing the window is the last pause: signed in with automatic sync on, the window stays
// until that run (or the one already running) ends, at most the sync state's close limit.
class SyncHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SyncState *sync READ sync WRITE setSync NOTIFY syncChanged FINAL)

public:
    explicit SyncHost(QQuickItem *parent = nullptr);
    ~SyncHost() override;

    [[nodiscard]] SyncState *sync() const { return m_sync; }
    void setSync(SyncState *sync);

    // The application's lifecycle moved; the host follows its own window's.
    void lifecycleChanged(LifecycleState state);

Q_SIGNALS:
    void syncChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Closing { no, waiting, done };

    void follow(QQuickWindow *window);
    void finishClosing();

    QPointer<SyncState> m_sync;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    bool m_away = false;
    Closing m_closing = Closing::no;
    QTimer m_closeLimit;
    QMetaObject::Connection m_runEnded;
};

} // namespace brintle
