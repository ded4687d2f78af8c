#pragma once

#include "services/playback/mini_player.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace brintle {

class MpvEngine;
struct MpvEngineConfig;
class SettingsState;

// The mini player: at most one running engine, kept playing in a small window above every
// screen while the user browses. `navigatorKey` is the root's route stack, so that code without
// a screen of its own can push one.
//
// Hand-over: start() takes an engine over from a player (the display kept awake, the
// screensaver's busy count raised once), take() gives it back without stopping it (the receiver
// now owns the engine and the display lock), close() ends it and disposes the engine.
// playChannel() starts a live channel here with an engine of its own.
class MiniPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *navigatorKey READ navigatorKey WRITE setNavigatorKey NOTIFY navigatorKeyChanged FINAL)
    Q_PROPERTY(bool active READ active NOTIFY sessionChanged FINAL)
    // The held session's engine; the window is rebuilt whenever it is another one.
    Q_PROPERTY(brintle::MpvEngine *engine READ engine NOTIFY engineChanged FINAL)

public:
    using EngineFactory = std::function<std::shared_ptr<MpvEngine>(const MpvEngineConfig &)>;

    [[nodiscard]] static MiniPlayer *instance();
    static MiniPlayer *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QQuickItem *navigatorKey() const { return m_navigator; }
    void setNavigatorKey(QQuickItem *navigator);

    [[nodiscard]] const std::optional<MiniSession> &session() const { return m_session; }
    [[nodiscard]] bool active() const { return m_session.has_value(); }
    [[nodiscard]] MpvEngine *engine() const { return m_session ? m_session->player.get() : nullptr; }

    // Takes ownership of a running engine and shows the window. Another engine held before is
    // disposed; the very engine held already is kept as it is.
    void start(MiniSession session);
    // Hands the session on; the window goes, the engine plays on for the caller.
    std::optional<MiniSession> take();
    // Ends the session: the display may sleep again and the engine is disposed. Nothing held:
    // nothing happens.
    Q_INVOKABLE void close();
    // Starts a live channel in a new engine of its own. False, with nothing changed here, for an
    // item without an address and for an engine that could not be made, configured or opened;
    // the caller tells the user.
    QCoro::Task<bool> playChannel(SettingsState *settings, MediaItemPtr item, MediaList channels);
    // The live channels with an address, in order; only with two or more that include the item.
    [[nodiscard]] static std::optional<MediaList> channelQueue(const MediaItem &item, const MediaList &channels);

    // Null goes back to a real engine made with the mini player's configuration.
    static void setEngineFactoryForTesting(EngineFactory factory);

Q_SIGNALS:
    void navigatorKeyChanged();
    void sessionChanged();
    void engineChanged();

private:
    MiniPlayer() = default;
    QPointer<QQuickItem> m_navigator;
    std::optional<MiniSession> m_session;
};

} // namespace brintle
