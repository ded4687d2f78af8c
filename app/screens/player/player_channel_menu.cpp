// The full-screen player's channel menu: the channel sheet of the playing channel.
#include "screens/player/player_live.h"

#include "screens/player/player_view.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/playback_session.h"
#include "widgets/channel_sheet.h"

#include <QPointer>

namespace brintle {

void PlayerLive::channelMenu()
{
    PlaybackSession *session = m_player.session();
    if (!session || !session->live() || m_player.sheetOpen())
        return;
    detach(channelOptions(), QStringLiteral("player channel menu"));
}

QCoro::Task<> PlayerLive::channelOptions()
{
    PlaybackSession *session = m_player.session();
    const MediaItemPtr channel = session ? session->current() : nullptr;
    QQuickItem *view = m_player.view();
    if (!view || !channel)
        co_return;
    QPointer<PlayerLive> self(this);
    m_player.sheetOpened();
    auto showing = showChannelSheet(view, channel, false, m_player.app());
    co_await std::move(showing);
    if (!self)
        co_return;
    // A rename, a pin or the My list mark may have changed what the overlay shows.
    m_player.sheetClosed();
}

} // namespace brintle
