#include "widgets/mini_player.h"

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

} // namespace brintle
