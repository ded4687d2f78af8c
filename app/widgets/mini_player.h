#pragma once

#include "services/playback/mini_player.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// What the mini player shares with the whole program. `navigatorKey` is the root's route
// stack, so that code without a screen of its own can push one. The mini player holds at most
// one session: start() takes an engine over (with the display kept awake and the screensaver's
// busy count raised), close() ends it and disposes the engine, take() hands it back to a player.
class MiniPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *navigatorKey READ navigatorKey WRITE setNavigatorKey NOTIFY navigatorKeyChanged FINAL)
    Q_PROPERTY(bool active READ active NOTIFY sessionChanged FINAL)

public:
    [[nodiscard]] static MiniPlayer *instance();
    static MiniPlayer *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QQuickItem *navigatorKey() const { return m_navigator; }
    void setNavigatorKey(QQuickItem *navigator);

    [[nodiscard]] const std::optional<MiniSession> &session() const { return m_session; }
    [[nodiscard]] bool active() const { return m_session.has_value(); }
    // Takes over a running engine; a session held before is closed first.
    void start(MiniSession session);
    // Ends the session: the engine is disposed and the display may sleep again.
    Q_INVOKABLE void close();
    // Hands the session on without ending its playback (the receiver now keeps the display awake).
    std::optional<MiniSession> take();

Q_SIGNALS:
    void navigatorKeyChanged();
    void sessionChanged();

private:
    MiniPlayer() = default;
    QPointer<QQuickItem> m_navigator;
    std::optional<MiniSession> m_session;
};

} // namespace brintle
