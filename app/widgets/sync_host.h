#pragma once

#include "state/sync_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// Sits in the root's stack and tells the sync state when the application comes back to the
// foreground or leaves it. Losing the keyboard focus to another window is neither.
class SyncHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SyncState *sync READ sync WRITE setSync NOTIFY syncChanged FINAL)

public:
    explicit SyncHost(QQuickItem *parent = nullptr);

    [[nodiscard]] SyncState *sync() const { return m_sync; }
    void setSync(SyncState *sync);

    // The application's state moved; the host listens to the application itself.
    void applicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void syncChanged();

private:
    QPointer<SyncState> m_sync;
    bool m_foreground = true;
};

} // namespace brintle
