/*
 * Runs the watch page over a playback session: it opens the session from the page's parameters,
 * follows its signals, and answers the view's questions from it. The session may be lent to the
 * full player; handlers then test acting() before announcing, and the page takes the session back
 * once its view is watch again. Parameters are accepted once, in open(), and close() undoes what
 * open() set up. Getters go through session(), so each has an answer for when there is none.
 */
#include "screens/watch/watch_screen.h"

#include "l10n/l10n.h"
#include "screens/watch/watch_screen_parts.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "state/playback.h"
#include "state/settings_state.h"
#include "widgets/app_lifecycle.h"
#include "widgets/screensaver.h"

#include <QQuickWindow>

#include <cmath>

namespace brintle {

namespace {

const QString kAutoTrackId = QStringLiteral("auto");

// Entries that hold no item are skipped, and a list left empty counts as absent, so channelList()
// falls back to the single playing item.
std::optional<MediaList> listOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    MediaList items;
    for (const QVariant &entry : value.toList()) {
        if (auto item = entry.value<MediaItemPtr>())
            items.push_back(std::move(item));
    }
    if (items.empty())
        return std::nullopt;
    return items;
}

// A static list, because guide() returns a reference that must outlive the call.
const std::vector<EpgEntry> &noGuide()
{
    static const std::vector<EpgEntry> none;
    return none;
}

} // namespace

QString watchRedacted(const QString &text)
{
    return redactUrls(redactSecrets(text));
}

void afterFrame(QObject *context, QQuickItem *view, const std::function<void()> &run)
{
    // Once, on the first of: the window's next frame, or a short wait when no frame comes
    // (no window, a hidden one).
    auto once = std::make_shared<std::function<void()>>(run);
    // Both triggers share one function, and it is emptied before it runs, so whichever comes
    // second finds nothing to do.
    auto fire = [once] {
        if (auto pending = std::exchange(*once, nullptr))
            pending();
    };
    QQuickWindow *window = view ? view->window() : nullptr;
    if (window && window->isExposed()) {
        // Qt may emit this from its render thread; naming the context as receiver brings the call
        // to the context's own thread, and drops it if the context is gone.
        QObject::connect(window, &QQuickWindow::frameSwapped, context, fire, Qt::SingleShotConnection);
        // An idle window draws nothing by itself, so a frame is asked for.
        window->update();
        QTimer::singleShot(250, context, fire);
    } else {
        QTimer::singleShot(0, context, fire);
    }
}

WatchParams WatchParams::fromArgs(const QVariantMap &args)
{
    WatchParams params;
    params.item = args.value(QStringLiteral("item")).value<MediaItemPtr>();
    const QVariant at = args.value(QStringLiteral("at"));
    // A missing or null position is left alone, because converting it would give 0 ms, a real
    // position.
    if (at.isValid() && !at.isNull())
        params.at = std::chrono::milliseconds(at.toLongLong());
    const QVariant choices = args.value(QStringLiteral("choices"));
    if (choices.canConvert<PlayChoices>())
        params.choices = choices.value<PlayChoices>();
    params.series = args.value(QStringLiteral("series")).value<MediaItemPtr>();
    const auto episodes = args.value(QStringLiteral("episodes")).value<QList<WatchEpisode>>();
    if (!episodes.isEmpty())
        params.episodes = episodes;
    params.channels = listOf(args.value(QStringLiteral("channels")));
    return params;
}

WatchScreen::WatchScreen(QObject *parent) : QObject(parent)
{
    // Texts made here are in the language in use: a change announces them again.
    connect(L10n::instance(), &L10n::changed, this, &WatchScreen::changed);
    for (QTimer *timer : {&m_zapTimer, &m_toastTimer})
        timer->setSingleShot(true);
    connect(&m_tickTimer, &QTimer::timeout, this, &WatchScreen::tick);
    // The zap wait is over: the pending channel is tuned unless the page has closed or that
    // channel is already the playing one.
    connect(&m_zapTimer, &QTimer::timeout, this, [this] {
        const std::optional<int> pending = m_zap.take();
        if (m_closed || !pending || *pending == index())
            return;
        const MediaItemPtr target = channelList()[static_cast<size_t>(*pending)];
        detach(tuneTo(target), QStringLiteral("watch tune"));
    });
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_toast.reset();
        Q_EMIT changed();
    });
}

WatchScreen::~WatchScreen()
{
    close();
}

void WatchScreen::setPlayback(Playback *playback)
{
    // Once the page is open its session and timings come from this playback, so it can no longer
    // be exchanged.
    if (playback == m_playback || m_opened)
        return;
    m_playback = playback;
    Q_EMIT playbackChanged();
}

void WatchScreen::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void WatchScreen::startWithArgs(const QVariantMap &args)
{
    open(WatchParams::fromArgs(args));
}

const WatchTimings &WatchScreen::timings() const
{
    static const PlaybackTimings fallback;
    return m_playback ? m_playback->timings().watch : fallback.watch;
}

const MediaList &WatchScreen::channelList() const
{
    return m_params.channels ? *m_params.channels : m_single;
}

void WatchScreen::open(WatchParams params, Playback *playback)
{
    // A call without an item leaves the page unopened, so a later one can still open it; after
    // that further calls do nothing.
    if (m_opened || !params.item)
        return;
    if (playback)
        setPlayback(playback);
    m_opened = true;
    m_params = std::move(params);
    m_single = {m_params.item};
    // Without playback the page counts as open and current() gives the requested item, but no
    // session starts.
    if (!m_playback)
        return;

    Screensaver::instance()->raiseBusy();
    // Remembered so that close() lowers the busy count only if it was raised here.
    m_busyRaised = true;
    m_lifecycle = std::make_unique<AppLifecycle>(m_view ? m_view->window() : nullptr);
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &WatchScreen::onLifecycle);

    SessionStart start;
    start.view = PlaybackView::watch;
    start.item = m_params.item;
    // The channel list becomes the queue only for a live item; for a film or an episode it is not
    // passed on.
    if (m_params.item->kind == MediaKind::live)
        start.queue = m_params.channels;
    if (m_params.episodes) {
        MediaList items;
        for (const WatchEpisode &entry : std::as_const(*m_params.episodes))
            items.push_back(entry.item);
        start.episodes = std::move(items);
    }
    start.at = m_params.at;
    start.choices = m_params.choices;
    // Set before the session is followed, so an itemChanged that names this first item is not
    // taken for a switch.
    m_shownKey = m_params.item->key();
    follow(m_playback->start(std::move(start)));

    bindControls();
    // Asked after follow(), because live() then reads the session's item. Only a page opened on a
    // live channel starts the tick here.
    if (live())
        m_tickTimer.start(timings().tick);
}

void WatchScreen::follow(PlaybackSession *session)
{
    m_session = session;
    if (!session)
        return;
    MpvEngine *player = session->engine();
    // While the page is not acting, the session's changes are not passed on to the view.
    auto acted = [this] {
        if (acting())
            Q_EMIT changed();
    };
    // Every link is kept in m_subs, so close() can cut them while the session itself lives on in
    // another view.
    m_subs << connect(session, &PlaybackSession::changed, this, acted);
    m_subs << connect(session, &PlaybackSession::positionChanged, this, &WatchScreen::onPosition);
    m_subs << connect(session, &PlaybackSession::itemChanged, this, &WatchScreen::onItemChanged);
    m_subs << connect(session, &PlaybackSession::viewChanged, this, &WatchScreen::onViewChanged);
    m_subs << connect(session, &PlaybackSession::copyTried, this, [this](const QString &name) {
        if (acting())
            flash(trf(QStringLiteral("Trying another copy of {name}"), {{QStringLiteral("name"), name}}));
    });
    if (player)
        m_subs << connect(player, &MpvEngine::tracksChanged, this, &WatchScreen::onTracks);
    Q_EMIT engineChanged();
    Q_EMIT changed();
}

void WatchScreen::activated()
{
    // Back from the full player: its page is gone once it has closed, and only then is the
    // session the page's again (its close clears "lastLiveOpen").
    if (PlaybackSession *shown = session(); m_handedOff && shown && shown->view() == PlaybackView::watch)
        takeBack();
    // Asked for at each activation of an open page, whether or not a session was taken back just
    // before.
    if (m_opened && !m_closed && m_playback)
        m_playback->keepAwake(true);
}

// The second way back from the full player, for when the session's view changes without the page
// being activated. View changes while nothing is lent out are ignored.
void WatchScreen::onViewChanged()
{
    PlaybackSession *shown = session();
    if (m_handedOff && shown && shown->view() == PlaybackView::watch)
        takeBack();
}

void WatchScreen::onPosition()
{
    PlaybackSession *shown = session();
    // During a drag the stored position stands still, so playback does not pull the bar from under
    // the user's hand.
    if (!acting() || !shown || shown->live() || m_drag)
        return;
    const double p = shown->position();
    // Announces whole seconds only: from 12.2 to 12.9 nothing happens, and 13.0 updates the view.
    // A seek backwards counts as well, since the test is for difference.
    if (std::floor(p) != std::floor(m_pos)) {
        m_pos = p;
        Q_EMIT positionChanged();
    }
}

void WatchScreen::onItemChanged()
{
    const MediaItemPtr cur = current();
    const QString key = cur ? cur->key() : QString();
    // The signal may come again for the same title; its known picture sizes are then kept.
    if (key == m_shownKey)
        return;
    // Another title or channel: its picture sizes are told anew.
    m_shownKey = key;
    // Cleared even when the page is not acting; only the announcement depends on that.
    m_qualities.clear();
    m_videoTrack.reset();
    if (acting())
        Q_EMIT changed();
}

void WatchScreen::onTracks()
{
    MpvEngine *player = engine();
    if (!acting() || !player)
        return;
    QList<VideoTrack> tracks;
    std::optional<VideoTrack> selected;
    const QString chosen = player->selectedVideoTrack();
    for (const EngineTrack &track : player->videoTracks()) {
        const VideoTrack video{track.id, track.width, track.height, track.bitrate};
        tracks.append(video);
        // A chosen track without a type is not taken as the selection, though it still counts
        // among the qualities.
        if (track.id == chosen && !track.type.isEmpty())
            selected = video;
    }
    m_qualities = qualityChoices(tracks);
    // While the engine chooses, the track it reports is its own pick, not the user's: the menu
    // checks "Auto" then.
    if (m_autoQuality && selected)
        selected = VideoTrack{kAutoTrackId, std::nullopt, std::nullopt, std::nullopt};
    // With the engine choosing and its pick being track 2, this holds the id "auto", while
    // m_qualities is still built from the real tracks. With no selection it stays empty in either
    // mode.
    m_videoTrack = selected;
    Q_EMIT changed();
}

void WatchScreen::close()
{
    // The destructor calls this too, so a page closed earlier must pass through without releasing
    // its view or lowering the busy count twice.
    if (!m_opened || m_closed)
        return;
    m_lifecycle.reset();
    if (m_busyRaised)
        Screensaver::instance()->lowerBusy();
    // Done while the links and the session are still in place and before the page is marked
    // closed.
    savePosition(true);
    m_closed = true;
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    // Stops pending zaps and toasts along with the repeating tick, so none of these timers fires
    // into a closed page.
    for (QTimer *timer : {&m_zapTimer, &m_tickTimer, &m_toastTimer, &m_hideTimer, &m_tapTimer})
        timer->stop();
    if (m_keySource)
        m_keySource->removeEventFilter(this);
    // A session lent to the full-screen player stays with it; it ends when its last view goes.
    if (PlaybackSession *shown = session())
        shown->release(PlaybackView::watch);
}

// ---- what the session shows ----

PlaybackSession *WatchScreen::session() const
{
    // An ended session reads as none, so callers need to test only one pointer.
    return m_session && !m_session->ended() ? m_session.data() : nullptr;
}

MpvEngine *WatchScreen::engine() const
{
    PlaybackSession *shown = session();
    return shown ? shown->engine() : nullptr;
}

MediaItemPtr WatchScreen::current() const
{
    PlaybackSession *shown = session();
    if (shown)
        return shown->current();
    // Before a session exists, or after it has ended, an opened page still names the item it was
    // opened with.
    return m_opened ? m_params.item : nullptr;
}

QString WatchScreen::title() const
{
    const MediaItemPtr cur = current();
    return cur ? cur->name : QString();
}

bool WatchScreen::live() const
{
    const MediaItemPtr cur = current();
    return cur && cur->kind == MediaKind::live;
}

bool WatchScreen::playing() const
{
    PlaybackSession *shown = session();
    // With no session yet the page reports playing and buffering together, so it looks like a
    // title that is loading, not a paused one.
    return !shown || shown->playing();
}

bool WatchScreen::buffering() const
{
    PlaybackSession *shown = session();
    return !shown || shown->buffering();
}

bool WatchScreen::started() const
{
    PlaybackSession *shown = session();
    return shown && shown->started();
}

bool WatchScreen::stalled() const
{
    PlaybackSession *shown = session();
    // A stall gives way to an error, and neither is shown while the full player has the session.
    return shown && shown->stalled() && error().isEmpty() && !m_handedOff;
}

QString WatchScreen::error() const
{
    PlaybackSession *shown = session();
    return shown && !m_handedOff ? shown->error().value_or(QString()) : QString();
}

double WatchScreen::durationMs() const
{
    PlaybackSession *shown = session();
    // The session counts in seconds and the view in milliseconds: 90.5 becomes 90500. Without a
    // session the 0 makes the seek bar rest at its start.
    return shown ? shown->duration() * 1000.0 : 0;
}

double WatchScreen::volume() const
{
    PlaybackSession *shown = session();
    return shown ? shown->volume() : 100;
}

int WatchScreen::index() const
{
    PlaybackSession *shown = session();
    // Without a session 0 is also the place of the only entry in the single-item list.
    return shown ? shown->index() : 0;
}

AppState *WatchScreen::appState() const
{
    return m_playback ? m_playback->app() : nullptr;
}

SettingsState *WatchScreen::settings() const
{
    return m_playback ? m_playback->settings() : nullptr;
}

const std::vector<EpgEntry> &WatchScreen::guide() const
{
    PlaybackSession *shown = session();
    // The reference belongs to the session, so callers should read it at once and not keep it.
    return shown ? shown->guide() : noGuide();
}

void WatchScreen::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
