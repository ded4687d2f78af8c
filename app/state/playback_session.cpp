#include "state/playback_session.h"

#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/settings_state.h"

#include <algorithm>

namespace brintle {

namespace {

// Engine lines and errors reach the breadcrumbs and the screen only without credentials and with
// every address cut down to its host.
QString redacted(const QString &text)
{
    return redactUrls(redactSecrets(text));
}

int indexOfKey(const std::optional<MediaList> &queue, const QString &key)
{
    if (!queue)
        return 0;
    const auto found = std::find_if(queue->begin(), queue->end(),
                                    [&](const MediaItemPtr &entry) { return entry && entry->key() == key; });
    return found == queue->end() ? 0 : static_cast<int>(found - queue->begin());
}

} // namespace

PlaybackSession::PlaybackSession(Playback &owner, int id, SessionStart start, std::shared_ptr<MpvEngine> engine)
    : QObject(&owner), m_owner(owner), m_id(id), m_start(std::move(start)), m_engine(std::move(engine))
{
    if (m_start.queue && m_start.queue->empty())
        m_start.queue.reset();
    if (m_start.episodes && m_start.episodes->empty())
        m_start.episodes.reset();
    m_index = m_start.item ? indexOfKey(m_start.queue, m_start.item->key()) : 0;
    m_cur = m_start.queue ? (*m_start.queue)[static_cast<size_t>(m_index)] : m_start.item;
    if (m_start.title.isEmpty() && m_start.item)
        m_start.title = m_start.item->name;
    if (m_start.url.isEmpty() && m_start.item)
        m_start.url = m_start.item->url.value_or(QString());
    m_title = m_start.title;

    m_stallTimer.setSingleShot(true);
    m_chapterTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        ++m_periodicSaves;
        savePosition();
    });
    connect(&m_stallTimer, &QTimer::timeout, this, &PlaybackSession::onStall);
    connect(&m_chapterTimer, &QTimer::timeout, this,
            [this] { detach(readChapterList(m_chapterRun), QStringLiteral("playback chapters")); });
    connect(&m_nextTimer, &QTimer::timeout, this, &PlaybackSession::countDown);
    subscribe();
    m_saveTimer.start(m_owner.timings().session.save);
}

PlaybackSession::~PlaybackSession()
{
    end();
}

QString PlaybackSession::title() const
{
    if (m_start.queue)
        return m_cur ? m_cur->name : QString();
    return m_title;
}

MediaItemPtr PlaybackSession::sourceOf(int index) const
{
    if (m_start.queue && index >= 0 && index < static_cast<int>(m_start.queue->size()))
        return m_copies.inUse((*m_start.queue)[static_cast<size_t>(index)]);
    return m_copies.inUse(m_start.item);
}

qint64 PlaybackSession::wallNow() const
{
    return m_owner.clocks().wall();
}

void PlaybackSession::subscribe()
{
    MpvEngine *player = m_engine.get();
    if (!player)
        return;
    m_subs << connect(player, &MpvEngine::pausedChanged, this, [this, player] {
        m_playing = !player->paused();
        Q_EMIT changed();
    });
    m_subs << connect(player, &MpvEngine::logMessage, this, [this](const QString &level, const QString &line) {
        // The full player's record keeps the engine's own lines.
        if (view() == PlaybackView::player)
            CrashGuard::log(level + QLatin1Char(' ') + redacted(line));
    });
    m_subs << connect(player, &MpvEngine::endFile, this, &PlaybackSession::onEngineError);
    m_subs << connect(player, &MpvEngine::bufferingChanged, this, [this, player] {
        m_buffering = player->buffering();
        Q_EMIT changed();
    });
    m_subs << connect(player, &MpvEngine::durationChanged, this, [this, player] {
        m_duration = player->duration();
        Q_EMIT changed();
    });
    m_subs << connect(player, &MpvEngine::rateChanged, this, [this, player] {
        m_rate = player->rate();
        Q_EMIT changed();
    });
    m_subs << connect(player, &MpvEngine::volumeChanged, this, [this, player] {
        m_volume = player->volume();
        Q_EMIT changed();
    });
    m_subs << connect(player, &MpvEngine::positionChanged, this, &PlaybackSession::onPosition);
    m_subs << connect(player, &MpvEngine::fileLoaded, this, [this] { m_edge.fileLoaded(); });
    m_subs << connect(player, &MpvEngine::eofReachedChanged, this, &PlaybackSession::onCompleted);
}

// ---- views ----

void PlaybackSession::hold(PlaybackView view)
{
    if (m_ended)
        return;
    const PlaybackView before = this->view();
    const bool first = m_holders.isEmpty();
    m_holders.removeAll(view);
    m_holders.append(view);
    if (first || before != view)
        viewMoved(before);
}

void PlaybackSession::release(PlaybackView view)
{
    if (m_ended || !m_holders.contains(view))
        return;
    const PlaybackView before = this->view();
    m_holders.removeAll(view);
    // A player or watch page closing on a live channel: no channel is open on screen any more.
    if (view != PlaybackView::mini && live() && m_owner.settings())
        m_owner.settings()->set(QStringLiteral("lastLiveOpen"), false, false);
    if (m_holders.isEmpty()) {
        m_owner.sessionEnded(this);
        return;
    }
    if (this->view() != before)
        viewMoved(before);
}

void PlaybackSession::move(PlaybackView from, PlaybackView to)
{
    if (m_ended)
        return;
    const PlaybackView before = view();
    m_holders.removeAll(to);
    const qsizetype at = m_holders.indexOf(from);
    if (at >= 0)
        m_holders[at] = to;
    else
        m_holders.append(to);
    if (view() != before)
        viewMoved(before);
}

void PlaybackSession::viewMoved(PlaybackView before)
{
    // A stall guard armed for one view does not fail over under another.
    m_stallTimer.stop();
    if (view() != PlaybackView::player)
        m_hint.reset();
    m_owner.viewMoved(this, before);
    Q_EMIT viewChanged();
    Q_EMIT changed();
}

void PlaybackSession::adopted()
{
    if (m_ended)
        return;
    if (MpvEngine *player = m_engine.get()) {
        m_playing = !player->paused();
        m_buffering = player->buffering();
        m_duration = player->duration();
        m_position = player->position();
        m_rate = player->rate();
    }
    m_started = true;
    m_openMarked = true;
    loadChapters();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

void PlaybackSession::shownAgain()
{
    if (!m_error && !m_stalled)
        return;
    m_error.reset();
    m_stalled = false;
    Q_EMIT changed();
}

void PlaybackSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_holders.clear();
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    for (QTimer *timer : {&m_saveTimer, &m_stallTimer, &m_chapterTimer, &m_nextTimer})
        timer->stop();
    ++m_chapterRun;
    ++m_guideRun;
    if (m_engine)
        m_engine->dispose();
    Q_EMIT finished();
}

// ---- the engine's events ----

void PlaybackSession::onPosition()
{
    if (m_ended || !m_engine)
        return;
    m_position = m_engine->position();
    m_edge.onPosition(m_position, wallNow());
    if (!live() && view() == PlaybackView::player)
        updateSkipOffer();
    // After a tune the old file's last positions must not count as the new one starting.
    if (m_position > 0 && m_edge.ready()) {
        if (!m_started) {
            m_started = true;
            m_stalled = false;
            // The engine tells buffering only when it changes; the first picture settles it.
            m_buffering = m_engine->buffering();
            if (m_openMarked && view() == PlaybackView::player)
                CrashGuard::mark(QStringLiteral("playing"));
            m_error.reset();
            Q_EMIT changed();
        } else if (m_error && view() == PlaybackView::watch) {
            // The watch page takes any position as the stream playing again.
            m_error.reset();
            Q_EMIT changed();
        }
    }
    Q_EMIT positionChanged();
}

void PlaybackSession::onEngineError(const QString &reason, const QString &text)
{
    // The mini player does not watch errors: a failed stream stays still or black there.
    if (reason != QLatin1String("error") || m_ended || view() == PlaybackView::mini)
        return;
    // The engine delivers its log lines after its events: the lines that tell what went wrong
    // (the HTTP status, the decoder's complaint) are in once this drain of events is over.
    QTimer::singleShot(0, this, [this, text] { takeEngineError(text); });
}

void PlaybackSession::takeEngineError(const QString &text)
{
    if (m_ended || view() == PlaybackView::mini)
        return;
    QStringList lines{text};
    if (m_engine) {
        const QStringList recent = m_engine->recentLog();
        lines.append(recent.mid(std::max<qsizetype>(0, recent.size() - 3)));
    }
    const QString shown = redacted(lines.join(QLatin1Char('\n')));
    CrashGuard::log(QStringLiteral("error ") + shown);
    if (failover() || m_ended)
        return;
    m_error = shown;
    Q_EMIT changed();
}

void PlaybackSession::fail(const QString &text)
{
    const QString shown = redacted(text);
    CrashGuard::log(QStringLiteral("exception ") + shown);
    if (m_ended)
        return;
    m_error = shown;
    Q_EMIT changed();
}

void PlaybackSession::onCompleted()
{
    if (m_ended || !m_engine || !m_engine->eofReached() || live())
        return;
    switch (view()) {
    case PlaybackView::watch:
        savePosition(true);
        offerNextEpisode();
        break;
    case PlaybackView::player:
        offerNextEpisode();
        break;
    case PlaybackView::mini:
        break;
    }
}

// ---- the application's lifecycle ----

void PlaybackSession::onLifecycle(LifecycleState state)
{
    if (m_ended || !m_engine || !m_owner.settings())
        return;
    const PlaybackView shown = view();
    if (shown == PlaybackView::mini)
        return;
    if (shown == PlaybackView::player) {
        if (state == LifecycleState::paused)
            CrashGuard::mark(QStringLiteral("background"));
        // The video view's own rule, for live channels too: a suspended or ending application
        // stops the picture, and nothing resumes it later.
        if ((state == LifecycleState::paused || state == LifecycleState::detached) && m_playing) {
            m_engine->pause();
            return;
        }
        // The full player leaves live channels to that rule alone; the watch page pauses them too.
        if (live())
            return;
    }
    switch (leaveAction(state, m_owner.settings()->pauseOnLeave(), m_playing, m_pausedByLeave)) {
    case LeaveAction::pause:
        m_pausedByLeave = true;
        m_engine->pause();
        break;
    case LeaveAction::resume:
        m_pausedByLeave = false;
        m_engine->play();
        break;
    case LeaveAction::none:
        break;
    }
}

// ---- positions ----

void PlaybackSession::savePosition(bool notify)
{
    AppState *app = m_owner.app();
    if (live() || m_start.catchUp || !app || !m_cur || !m_engine)
        return;
    // The engine's own values now, not the ones last shown.
    using std::chrono::milliseconds;
    app->savePosition(*m_cur, milliseconds(qRound64(m_engine->position() * 1000)),
                      milliseconds(qRound64(m_engine->duration() * 1000)), notify);
}

void PlaybackSession::holdPaused()
{
    if (!m_engine || m_ended)
        return;
    m_pauseHeld = true;
    m_engine->pause();
}

void PlaybackSession::togglePlay()
{
    m_pauseHeld = false;
    if (m_engine && !m_ended)
        m_engine->playOrPause();
}

} // namespace brintle
