// The full-screen player's channel menu: the channel sheet of the playing channel.
#include "screens/player_live.h"
#include "screens/player_screen.h"

#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "widgets/channel_sheet.h"

namespace brintle {

void PlayerLive::channelMenu()
{
    if (!m_screen->live() || m_screen->m_sheetOpen)
        return;
    detach(channelOptions(), QStringLiteral("player channel menu"));
}

QCoro::Task<> PlayerLive::channelOptions()
{
    PlayerScreen &screen = *m_screen;
    const MediaItemPtr channel = screen.current();
    if (!screen.m_view || !channel)
        co_return;
    QPointer<PlayerLive> self(this);
    screen.m_sheetOpen = true;
    screen.m_hideTimer.stop();
    Q_EMIT screen.changed();
    auto showing = showChannelSheet(screen.m_view, channel, false, screen.m_app);
    co_await std::move(showing);
    if (!self)
        co_return;
    // A rename, a pin or the My list mark may have changed what the overlay shows.
    screen.m_sheetOpen = false;
    Q_EMIT screen.changed();
    screen.scheduleHide();
}

} // namespace brintle
