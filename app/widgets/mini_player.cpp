#include "widgets/mini_player.h"

#include "services/playback/mpv_engine.h"
#include "widgets/keep_awake.h"
#include "widgets/screensaver.h"

#include <QJSEngine>

namespace brintle {

MiniPlayer *MiniPlayer::instance()
{
    static auto *player = new MiniPlayer; // one for the process: there is one mini player
    return player;
}

MiniPlayer *MiniPlayer::create(QQmlEngine *, QJSEngine *)
{
    MiniPlayer *player = instance();
    QJSEngine::setObjectOwnership(player, QJSEngine::CppOwnership);
    return player;
}

void MiniPlayer::setNavigatorKey(QQuickItem *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorKeyChanged();
}

void MiniPlayer::start(MiniSession session)
{
    close();
    m_session = std::move(session);
    Screensaver::instance()->raiseBusy();
    KeepAwake::setOn(true);
    Q_EMIT sessionChanged();
}

void MiniPlayer::close()
{
    if (!m_session)
        return;
    const std::shared_ptr<MpvEngine> player = std::move(m_session->player);
    m_session.reset();
    if (player)
        player->dispose();
    KeepAwake::setOn(false);
    Screensaver::instance()->lowerBusy();
    Q_EMIT sessionChanged();
}

std::optional<MiniSession> MiniPlayer::take()
{
    std::optional<MiniSession> session = std::exchange(m_session, std::nullopt);
    if (session) {
        Screensaver::instance()->lowerBusy();
        Q_EMIT sessionChanged();
    }
    return session;
}

} // namespace brintle
