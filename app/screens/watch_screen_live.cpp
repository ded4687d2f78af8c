// The watch page's live channels: the tick and the short guide, the stall guard, failover to
// other copies of a channel, and channel steps.
#include "screens/watch_screen.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "screens/watch_screen_parts.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>

namespace brintle {

// The static inside the function is built on the first call and shared by everything that calls it
// afterwards. While it holds no function, failover asks the app state for copies instead.
AlternatesOf &watchAlternates()
{
    static AlternatesOf alternates;
    return alternates;
}

void WatchScreen::setAlternatesForTesting(std::function<MediaList(const MediaItem &)> alternates)
{
    watchAlternates() = std::move(alternates);
}

void WatchScreen::tick()
{
    if (!acting())
        return;
    ++m_ticks;
    // Every tenth tick (five minutes) the guide of the channel is read again.
    if (m_ticks % 10 == 0)
        loadEpg();
    Q_EMIT changed();
}

void WatchScreen::onTuned()
{
    if (!m_cur)
        return;
    if (m_settings) {
        m_settings->set(QStringLiteral("lastLive"), m_cur->key(), false);
        m_settings->set(QStringLiteral("lastLiveOpen"), true, false);
    }
    loadEpg();
}

void WatchScreen::loadEpg()
{
    if (m_app && m_cur)
        detach(fetchEpg(m_cur), QStringLiteral("watch guide"));
}

// The channel is taken by value, so it stays alive while the coroutine waits. Its key is kept to
// compare with m_cur afterwards, since the user can change channel before the answer comes.
QCoro::Task<> WatchScreen::fetchEpg(MediaItemPtr channel)
{
    QPointer<WatchScreen> self(this);
    QPointer<AppState> app = m_app;
    const QString key = channel->key();
    std::vector<EpgEntry> entries;
    if (!app)
        co_return;
    try {
        entries = co_await app->epg(*channel, this);
    } catch (const std::exception &) {
        co_return; // the guide box stays as it is
    }
    // An answer for a channel the user has left is dropped.
    if (!self || m_closed || !m_cur || m_cur->key() != key)
        co_return;
    m_epg = std::move(entries);
    Q_EMIT changed();
}

// Starting again from zero gives each newly opened address the full wait. For films and episodes
// the timer is only stopped.
void WatchScreen::armStall()
{
    m_stallTimer.stop();
    if (live())
        m_stallTimer.start(watchTimings().stall);
}

void WatchScreen::onStall()
{
    // The order matters: failover() opens another copy as a side effect, so it is reached only
    // when the page is acting and nothing has started.
    if (!acting() || m_started || failover())
        return;
    // No copy left: the spinner stays, and a line under it tells why nothing shows.
    m_stalled = true;
    Q_EMIT changed();
}

QString WatchScreen::stallLine() const
{
    return stalled() ? brintle::tr(QString::fromLatin1(kStreamDidNotStart)) : QString();
}

bool WatchScreen::failover()
{
    if (!live() || m_closed)
        return false;
    const MediaItemPtr cur = m_cur;
    const QString key = cur->key();
    MediaList copies;
    if (watchAlternates())
        copies = watchAlternates()(*cur);
    else if (m_app)
        copies = m_app->alternatesFor(*cur);
    // Each copy is tried once per channel for the life of the page.
    for (qsizetype i = m_attempt.value(key, 0); i < static_cast<qsizetype>(copies.size()); ++i) {
        const MediaItemPtr &copy = copies[static_cast<size_t>(i)];
        if (!copy || !copy->url || copy->url->isEmpty())
            continue;
        m_attempt.insert(key, static_cast<int>(i) + 1);
        // Remembered under the channel's own key, so tuneTo comes back to this copy later. m_cur
        // stays the channel itself, which keeps the guide and the attempt count tied to one key.
        m_copyInUse.insert(key, copy);
        m_started = false;
        m_stalled = false;
        flash(trf(QStringLiteral("Trying another copy of {name}"), {{QStringLiteral("name"), cur->name}}));
        detach(openLive(copy), QStringLiteral("watch failover"));
        return true;
    }
    return false;
}

void WatchScreen::zapBy(int step)
{
    const MediaList &channels = channelList();
    const int count = static_cast<int>(channels.size());
    if (count < 2 || m_closed)
        return;
    // The position is zero-based and the label counts from one: position 4 of the list is shown as
    // "5 · " and the name. Nothing is opened here; each further step restarts the timer and so
    // pushes its timeout back.
    const int next = m_zap.step(index(), step, count);
    flash(QString::number(next + 1) + QStringLiteral(" · ") + channels[static_cast<size_t>(next)]->name);
    m_zapTimer.start(watchTimings().zap);
}

QCoro::Task<> WatchScreen::tuneTo(MediaItemPtr item)
{
    if (m_closed || !item || !item->url || item->url->isEmpty() || (m_cur && item->key() == m_cur->key()))
        co_return;
    // Stopped before the state changes, so the old channel's wait cannot run out against the new
    // one. openLive arms it again once playback has been asked for.
    m_stallTimer.stop();
    m_cur = item;
    m_error.reset();
    m_qualities.clear();
    m_epg.clear();
    m_started = false;
    m_stalled = false;
    Q_EMIT changed();
    if (m_app)
        m_app->markWatched(item);
    // Needs m_cur to be the new channel already, because the saved key and the guide request are
    // both taken from it.
    onTuned();
    const MediaItemPtr copy = m_copyInUse.value(item->key(), item);
    co_await openLive(copy);
}

// The shared pointer keeps the engine alive through both waits, and the QPointer tells whether the
// page still exists before its members are touched.
QCoro::Task<> WatchScreen::openLive(MediaItemPtr copy)
{
    QPointer<WatchScreen> self(this);
    const std::shared_ptr<MpvEngine> player = m_player;
    if (!player || !copy)
        co_return;
    const QString url = copy->url.value_or(QString());
    const std::optional<HeaderList> headers = copy->hdr;
    try {
        co_await player->open(url, headers);
        co_await player->play();
    } catch (const std::exception &failure) {
        if (self && !m_closed)
            fail(QStringLiteral("exception "), QString::fromUtf8(failure.what()));
        co_return;
    }
    if (self && !m_closed)
        armStall();
}

} // namespace brintle
