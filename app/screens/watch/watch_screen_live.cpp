// The watch page's live channels: the tick that moves the guide box on and reads the guide again,
// the line shown when a channel stalls, and channel steps.
#include "screens/watch/watch_screen.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/playback.h"

namespace brintle {

void WatchScreen::tick()
{
    if (!acting())
        return;
    ++m_ticks;
    // Every tenth tick (five minutes) the guide of the channel is read again.
    if (m_ticks % 10 == 0) {
        if (PlaybackSession *shown = session())
            shown->reloadGuide();
    }
    Q_EMIT changed();
}

QString WatchScreen::stallLine() const
{
    return stalled() ? brintle::tr(QString::fromLatin1(kStreamDidNotStart)) : QString();
}

bool WatchScreen::failover()
{
    PlaybackSession *shown = session();
    return !m_closed && shown && shown->failover();
}

void WatchScreen::zapBy(int step)
{
    const MediaList &channels = channelList();
    const int count = static_cast<int>(channels.size());
    if (count < 2 || m_closed)
        return;
    const int next = m_zap.step(index(), step, count);
    flash(QString::number(next + 1) + QStringLiteral(" · ") + channels[static_cast<size_t>(next)]->name);
    m_zapTimer.start(timings().zap);
}

QCoro::Task<> WatchScreen::tuneTo(MediaItemPtr item)
{
    QPointer<PlaybackSession> shown = session();
    if (m_closed || !shown)
        co_return;
    co_await shown->tuneTo(std::move(item));
}

} // namespace brintle
