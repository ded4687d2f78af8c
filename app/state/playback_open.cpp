// A session's opens: the first one, channel steps, failover to other copies, the way back to the
// live edge, title switches, and the short guide of the channel that plays.
#include "state/playback_session.h"

#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>

namespace brintle {

// Turns whatever `openOwn` throws into the session's error, as the caller runs this detached and
// could not handle it. The session may be deleted during the await, hence the guard before `fail`.
QCoro::Task<> PlaybackSession::open()
{
    QPointer<PlaybackSession> self(this);
    try {
        co_await openOwn();
    } catch (const std::exception &failure) {
        if (self)
            fail(QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<> PlaybackSession::openOwn()
{
    QPointer<PlaybackSession> self(this);
    // A local share keeps the engine alive across the awaits even if the session is deleted
    // meanwhile.
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (!player)
        throw std::runtime_error("The video engine could not be started.");
    SettingsState *settings = m_owner.settings();
    if (!settings)
        throw std::runtime_error("The player has no settings.");
    const bool isLive = live();
    const OpenPlan plan = planOpen(*settings, m_start.view, isLive, m_start.choices);
    // With a queue its entry (or the copy chosen for it), else the address given; live channels
    // start at their edge on the watch page.
    const MediaItemPtr source = m_start.queue ? sourceOf(m_index) : nullptr;
    const QString url = source ? source->url.value_or(QString()) : m_start.url;
    const std::optional<HeaderList> headers = source ? source->hdr : (m_cur ? m_cur->hdr : std::nullopt);
    // A start position counts only for an address given without a queue entry, and for a live
    // stream only in the full player.
    const bool fromAt = !source && m_start.at && (!isLive || m_start.view == PlaybackView::player);
    const double from = fromAt ? static_cast<double>(m_start.at->count()) / 1000.0 : 0.0;
    // A switch, step or failover made while this is awaited opens its own file: this one is not
    // opened over it, and what follows the open is that one's to do.
    int opened = m_files;
    // The test of `self` must come first, since the members read after it go with the session.
    const auto overtaken = [&] { return !self || m_ended || m_files != opened; };

    co_await applyBuffer(player.get(), plan.bufferSecs);
    if (isLive) {
        co_await allowRewind(player.get(), plan.rewindMiB);
        co_await applyFastStart(player.get(), plan.fastStart);
    }
    co_await applyPlaybackPrefs(player.get(), plan.audioLang, plan.subLang, plan.subsOn, plan.userAgent);
    if (plan.subtitleStyle)
        co_await applySubtitleStyle(player.get(), *plan.subtitleStyle);
    if (overtaken())
        co_return;
    if (plan.shaders)
        co_await brintle::applyShaders(player.get(), *plan.shaders);
    if (overtaken())
        co_return;
    if (plan.marks) {
        CrashGuard::mark(QStringLiteral("props"));
        CrashGuard::mark(QStringLiteral("open"));
    }
    co_await openFile(url, headers, from);
    // `openFile` has raised `m_files`, so the expected number follows. From 0 both now stand at 1;
    // a channel step during the await would have made `m_files` 2, and the next check stops here.
    ++opened;
    co_await player->play();
    if (overtaken())
        co_return;
    if (plan.marks) {
        CrashGuard::mark(QStringLiteral("opened"));
        // The first position can overtake the open's answer; the breadcrumbs keep the real order.
        m_openMarked = true;
        if (m_started)
            CrashGuard::mark(QStringLiteral("playing"));
    }
    // Armed only after the engine has answered, so the time spent on settings and on opening does
    // not use up the stall wait.
    armStall();
    loadChapters();
    if (!isLive && plan.speed != 1.0)
        co_await player->setRate(plan.speed);
    if (overtaken())
        co_return;
    // Comes last, so a first open that failed or was overtaken is not recorded as watched.
    // `tuneAt` does this before its open instead.
    channelChanged();
}

QCoro::Task<> PlaybackSession::openFile(QString url, std::optional<HeaderList> headers, double startSeconds)
{
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (!player)
        throw std::runtime_error("The video engine could not be started.");
    // Both lines must run before the await: from here on, positions of the old file are not taken
    // for the new one's, and an `openOwn` still waiting sees that it was overtaken.
    m_edge.awaitFile();
    ++m_files;
    co_await player->open(url, headers, startSeconds);
}

QCoro::Task<> PlaybackSession::openSource(MediaItemPtr source)
{
    QPointer<PlaybackSession> self(this);
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (!source || !player)
        co_return;
    co_await openFile(source->url.value_or(QString()), source->hdr);
    // The session can end while the file opens; playback is then not started.
    if (self && !m_ended)
        co_await player->play();
}

void PlaybackSession::armStall()
{
    // Stopping first makes this a plain cancel for an ended session or a film, and a restart of
    // the full wait for a live channel.
    m_stallTimer.stop();
    if (live() && !m_ended)
        m_stallTimer.start(m_owner.timings().session.stall);
}

void PlaybackSession::onStall()
{
    // `failover` stands last because it acts: it starts opening the next copy. The tests before it
    // keep that from happening to a channel that already plays or sits in the mini player.
    if (m_ended || m_started || view() == PlaybackView::mini || failover())
        return;
    // No copy left: the spinner stays, and the watch page tells why nothing shows.
    m_stalled = true;
    Q_EMIT changed();
}

void PlaybackSession::channelChanged()
{
    m_edge.forget();
    SettingsState *settings = m_owner.settings();
    // Catch-up viewing leaves both the watched list and the remembered live channel as they were.
    if (m_cur && !m_start.catchUp) {
        if (AppState *app = m_owner.app())
            app->markWatched(m_cur);
        if (live() && settings) {
            settings->set(QStringLiteral("lastLive"), m_cur->key(), false);
            settings->set(QStringLiteral("lastLiveOpen"), true, false);
        }
    }
    m_guide.clear();
    // Makes every guide request still under way stale, even one for the same channel.
    ++m_guideRun;
    Q_EMIT changed();
    reloadGuide();
    Q_EMIT itemChanged();
}

// Opens nothing: it records the current channel as the last live one and loads its guide again.
// The run number stays, so an answer already on its way for this channel is still accepted.
void PlaybackSession::retune()
{
    if (m_ended || !m_cur || !live())
        return;
    if (SettingsState *settings = m_owner.settings()) {
        settings->set(QStringLiteral("lastLive"), m_cur->key(), false);
        settings->set(QStringLiteral("lastLiveOpen"), true, false);
    }
    m_guide.clear();
    Q_EMIT changed();
    reloadGuide();
}

// ---- channel steps ----

QCoro::Task<> PlaybackSession::tune(int index)
{
    // An index outside the queue, or the one already tuned, is ignored without a signal.
    if (!m_start.queue || index < 0 || index >= static_cast<int>(m_start.queue->size()) || index == m_index)
        co_return;
    co_await tuneAt((*m_start.queue)[static_cast<size_t>(index)], index);
}

QCoro::Task<> PlaybackSession::tuneTo(MediaItemPtr item)
{
    if (!item || !item->url || item->url->isEmpty() || (m_cur && item->key() == m_cur->key()))
        co_return;
    // An item that is not in the queue keeps index 0, so a later step counts from the first entry.
    // With duplicate keys the first match wins. The entries must not be null, which `channelQueue`
    // sees to for the queues it builds.
    int index = 0;
    if (m_start.queue) {
        const QString key = item->key();
        for (qsizetype i = 0; i < static_cast<qsizetype>(m_start.queue->size()); ++i) {
            if ((*m_start.queue)[static_cast<size_t>(i)]->key() == key) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    co_await tuneAt(std::move(item), index);
}

QCoro::Task<> PlaybackSession::tuneAt(MediaItemPtr item, int index)
{
    if (m_ended)
        co_return;
    QPointer<PlaybackSession> self(this);
    // The old channel's timer is stopped and the state reset before the first await, so views show
    // the new channel at once and the old wait cannot trigger a failover for it.
    m_stallTimer.stop();
    m_index = index;
    m_cur = std::move(item);
    m_started = false;
    m_stalled = false;
    m_error.reset();
    Q_EMIT changed();
    // Only the address comes from the copy. `m_cur` stays the channel the user chose, which is the
    // key for the guide, the history and later failovers.
    const MediaItemPtr source = m_copies.inUse(m_cur);
    // `openFile` does this again; doing it here already keeps the old file's positions from
    // setting the edge while `channelChanged` and its signals run.
    m_edge.awaitFile();
    channelChanged();
    try {
        co_await openSource(source);
        // Skipped when the open throws, so a channel that shows an error is not also put under the
        // stall timer.
        if (self && !m_ended)
            armStall();
    } catch (const std::exception &failure) {
        if (self)
            fail(QString::fromUtf8(failure.what()));
    }
}

void PlaybackSession::stepQuietly(int by)
{
    if (m_ended || !m_start.queue)
        return;
    // There is no wrap-around: in a queue of five, a step of 1 from index 4 gives 5 and is
    // ignored.
    const int to = m_index + by;
    if (to < 0 || to >= static_cast<int>(m_start.queue->size()))
        return;
    // The remembered channel and the guide are left alone here; `retune` brings both up to date.
    m_index = to;
    m_cur = (*m_start.queue)[static_cast<size_t>(to)];
    m_edge.forget();
    Q_EMIT changed();
    Q_EMIT itemChanged();
    // The lambda captures nothing on purpose: its arguments are copied into the coroutine's frame,
    // while captures would be gone with the lambda once this function returns.
    auto quietly = [](QPointer<PlaybackSession> self, MediaItemPtr channel) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->openSource(std::move(channel));
        } catch (const std::exception &) {
            // A refused address leaves a still or black picture; the mini player shows no error.
        }
    };
    detach(quietly(this, m_copies.inUse(m_cur)), QStringLiteral("mini player channel step"));
}

// ---- failover ----

bool PlaybackSession::failover()
{
    if (!live() || m_ended)
        return false;
    const MediaItemPtr cur = m_cur;
    // Asked for the chosen channel and not for the copy now playing, so the count of tried copies
    // carries on from one failure to the next.
    const MediaItemPtr copy = m_copies.next(*cur, m_owner.alternatesFor(*cur));
    if (!copy)
        return false;
    // `onStall` ignores a session marked as started, so the mark is cleared for the copy to be
    // watched in its turn.
    m_started = false;
    m_stalled = false;
    Q_EMIT copyTried(cur->name);
    Q_EMIT changed();
    detach(openCopy(copy), QStringLiteral("playback failover"));
    return true;
}

QCoro::Task<> PlaybackSession::openCopy(MediaItemPtr copy)
{
    QPointer<PlaybackSession> self(this);
    try {
        co_await openSource(std::move(copy));
    } catch (const std::exception &failure) {
        // The full player leaves a copy that cannot open to the error event and the stall guard.
        if (self && view() == PlaybackView::watch)
            fail(QString::fromUtf8(failure.what()));
    }
    // Armed after a failed open too. When the wait runs out, `onStall` calls `failover` again, and
    // the chain goes on until no copy is left.
    if (self && !m_ended)
        armStall();
}

// ---- the live edge ----

std::chrono::milliseconds PlaybackSession::behind() const
{
    if (!live())
        return std::chrono::milliseconds(0);
    return m_edge.behind(m_position, wallNow());
}

// Failures to open are not caught here but reach the caller through the task. False means there is
// no engine or the session ended on the way.
QCoro::Task<bool> PlaybackSession::reopenLive()
{
    const std::shared_ptr<MpvEngine> player = m_engine;
    if (!player || m_ended)
        co_return false;
    QPointer<PlaybackSession> self(this);
    // The stall failover is for channels that never started, not for this reopen.
    m_started = true;
    Q_EMIT changed();
    // With a queue only the entry's address is used; without one, the address the session was
    // started with is the fallback.
    const MediaItemPtr source = sourceOf(m_start.queue ? m_index : 0);
    if (m_start.queue)
        co_await openFile(source ? source->url.value_or(QString()) : QString(), source ? source->hdr : std::nullopt);
    else
        co_await openFile(source && source->url ? *source->url : m_start.url, source ? source->hdr : std::nullopt);
    if (!self || m_ended)
        co_return false;
    // Going back to the edge also lifts a pause, and a player that already runs is not told again.
    if (player->paused())
        co_await player->play();
    co_return self && !m_ended;
}

// ---- the short guide ----

void PlaybackSession::reloadGuide()
{
    // `loadGuide` uses the app without a test of its own, so this check is its precondition.
    if (live() && m_owner.app() && !m_ended)
        detach(loadGuide(), QStringLiteral("playback short guide"));
}

QCoro::Task<> PlaybackSession::loadGuide()
{
    QPointer<PlaybackSession> self(this);
    QPointer<AppState> app = m_owner.app();
    // The run and the channel are noted before the await, to compare with what is current when the
    // answer comes.
    const int run = m_guideRun;
    const MediaItemPtr channel = m_cur;
    std::vector<EpgEntry> entries;
    try {
        QPointer<QObject> caller(this);
        entries = co_await app->details().epg(*channel, std::move(caller));
    } catch (const std::exception &) {
        co_return; // the guide stays as it is
    }
    // An answer for a channel the user has left is dropped.
    if (!self || m_ended || run != m_guideRun || !m_cur || m_cur->key() != channel->key())
        co_return;
    m_guide = std::move(entries);
    Q_EMIT changed();
}

// ---- films and episodes ----

std::optional<std::chrono::milliseconds> PlaybackSession::switchTo(const MediaItemPtr &item,
                                                                   std::optional<std::chrono::milliseconds> at)
{
    if (m_ended || !item || !item->url || item->url->isEmpty())
        return std::nullopt;
    // Live channels take the tuning path, which has no resume point to return.
    if (item->kind == MediaKind::live) {
        detach(tuneTo(item), QStringLiteral("playback tune"));
        return std::nullopt;
    }
    // Has to come before the fields below are overwritten, or the old title's position would be
    // lost.
    savePosition();
    m_pauseHeld = false;
    m_nextTimer.stop();
    AppState *app = m_owner.app();
    SettingsState *settings = m_owner.settings();
    // A position passed in wins; the stored one is looked up only when automatic resume is on.
    if (!at && settings && settings->autoResume() && app)
        at = app->resumeFor(*item);
    m_cur = item;
    m_title = item->name;
    // Set ahead of the engine's first report, so views show the resume point at once: 90500 ms
    // becomes 90.5 s.
    m_position = at ? static_cast<double>(at->count()) / 1000.0 : 0.0;
    m_duration = 0;
    m_upNext.reset();
    m_countdown = 0;
    m_error.reset();
    m_stalled = false;
    m_chapters.clear();
    m_hint.reset();
    m_creditsOffered = false;
    Q_EMIT changed();
    Q_EMIT itemChanged();
    if (app && !m_start.catchUp)
        app->markWatched(item);
    // The open goes on after this returns; the caller gets the start position that was settled on,
    // or none for a start at the beginning.
    detach(openTitle(item, at ? static_cast<double>(at->count()) / 1000.0 : 0.0), QStringLiteral("playback switch"));
    return at;
}

QCoro::Task<> PlaybackSession::openTitle(MediaItemPtr item, double startSeconds)
{
    QPointer<PlaybackSession> self(this);
    const std::shared_ptr<MpvEngine> player = m_engine;
    try {
        co_await openFile(item->url.value_or(QString()), item->hdr, startSeconds);
        // `switchTo` cleared `m_pauseHeld`, so if it is set now the pause was asked for during the
        // open, and `play` would undo it.
        if (!self || m_ended || m_pauseHeld)
            co_return;
        co_await player->play();
    } catch (const std::exception &failure) {
        if (self)
            fail(QString::fromUtf8(failure.what()));
    }
}

} // namespace brintle
