// The watch page's films and episodes (positions, switching, the up-next card), the lending of its
// session to the full-screen player, and the leave rule.
#include "screens/watch/watch_screen.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/watch/watch_screen_parts.h"
#include "services/diagnostics/nav_guard.h"
#include "state/playback.h"

namespace brintle {

void WatchScreen::savePosition(bool notify)
{
    if (PlaybackSession *shown = session())
        shown->savePosition(notify);
}

void WatchScreen::switchTo(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at)
{
    PlaybackSession *shown = session();
    if (m_closed || !shown || !item || !item->url || item->url->isEmpty())
        return;
    if (item->kind == MediaKind::live) {
        shown->switchTo(item);
        return;
    }
    const std::optional<std::chrono::milliseconds> from = shown->switchTo(item, at);
    m_pos = from ? static_cast<double>(from->count()) / 1000.0 : 0.0;
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

void WatchScreen::playUpNext()
{
    PlaybackSession *shown = session();
    if (!shown || !shown->upNext())
        return;
    m_pos = 0;
    shown->playNext();
    Q_EMIT positionChanged();
}

void WatchScreen::cancelUpNext()
{
    if (PlaybackSession *shown = session())
        shown->cancelNext();
    Q_EMIT changed();
}

int WatchScreen::countdown() const
{
    PlaybackSession *shown = session();
    return shown && shown->upNext() ? shown->countdown() : 0;
}

QString WatchScreen::upNextTitle() const
{
    PlaybackSession *shown = session();
    const MediaItemPtr next = shown ? shown->upNext() : nullptr;
    if (!next || !m_params.episodes)
        return {};
    for (const WatchEpisode &entry : std::as_const(*m_params.episodes)) {
        if (entry.item && entry.item->key() == next->key())
            return episodeTag(entry.episode) + QStringLiteral(" · ") + entry.episode.title;
    }
    return {};
}

void WatchScreen::togglePlay()
{
    if (PlaybackSession *shown = session(); shown && !m_closed)
        shown->togglePlay();
}

void WatchScreen::pauseForPage()
{
    if (PlaybackSession *shown = session(); shown && !m_closed)
        shown->holdPaused();
}

void WatchScreen::flash(const QString &text)
{
    m_toastTimer.stop();
    m_toast = text;
    Q_EMIT changed();
    m_toastTimer.start(timings().toast);
}

void WatchScreen::fullScreen()
{
    if (!engine() || m_closed || m_handedOff || !m_view || !NavGuard::allow())
        return;
    savePosition();
    m_handedOff = true;
    Q_EMIT engineChanged();
    Q_EMIT changed();
    // The page's video view lets go of the picture before the full player's view takes it.
    afterFrame(this, m_view, [this] { lend(); });
}

void WatchScreen::lend()
{
    PlaybackSession *shown = session();
    if (m_closed || !m_view || !shown)
        return;
    const MediaItemPtr cur = shown->current();
    // The player shows this page's session; it follows the player's channel steps and episodes.
    if (!m_navigator
        || !m_navigator->openPlayer({.item = cur, .title = cur ? cur->name : QString(), .session = shown->id()}))
        takeBack();
}

void WatchScreen::takeBack()
{
    if (!m_handedOff || m_closed)
        return;
    m_handedOff = false;
    PlaybackSession *shown = session();
    if (shown) {
        m_pos = shown->position();
        // The full player ran its own banner meanwhile, and may have moved to another channel.
        shown->shownAgain();
        // The full player cleared "lastLiveOpen" at its close, and may have changed channel.
        shown->retune();
    }
    Q_EMIT engineChanged();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

void WatchScreen::onLifecycle(LifecycleState state)
{
    PlaybackSession *shown = session();
    if (!shown || m_handedOff || m_closed)
        return;
    shown->onLifecycle(state);
}

} // namespace brintle
