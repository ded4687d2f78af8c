/*
 * Opens the full-screen player, ties it to a playback session and gives that session up again on
 * close. Opening either takes over a running session or starts a new one, then attaches to its
 * signals; the readouts ask the session afresh and fall back to defaults when it is missing or has
 * ended. The changed signal is the hub: session, sheets, skips and language feed it, and it
 * rebuilds the button row. Opening and closing each take effect once, and the playback has to be
 * set before opening.
 */
#include "screens/player/player_screen.h"

#include "l10n/l10n.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/pip.h"
#include "services/playback/subtitle_search.h"
#include "services/provider/provider_url.h"
#include "state/playback.h"
#include "state/settings_state.h"
#include "widgets/app_lifecycle.h"
#include "widgets/screensaver.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QUrl>

#include <cmath>

namespace brintle {

namespace {

// Gives no list when the value is missing or null, or when no usable item is left, so a list that
// is present has at least one entry. Entries without an item are dropped, which moves the later
// ones up.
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

// Stands in until a playback is set. Static, because timings() returns a reference.
const PlaybackTimings &defaultTimings()
{
    static const PlaybackTimings timings;
    return timings;
}

} // namespace

// Missing keys are harmless: QVariantMap::value gives an invalid variant for them, which converts
// to an empty text, a null item or false.
PlayerParams PlayerParams::fromArgs(const QVariantMap &args)
{
    PlayerParams params;
    params.title = args.value(QStringLiteral("title")).toString();
    params.url = args.value(QStringLiteral("url")).toString();
    params.item = args.value(QStringLiteral("item")).value<MediaItemPtr>();
    params.queue = listOf(args.value(QStringLiteral("queue")));
    // Kept unset when absent, so that a given 0 still counts as a real position, the very start.
    const QVariant at = args.value(QStringLiteral("at"));
    if (at.isValid() && !at.isNull())
        params.at = std::chrono::milliseconds(at.toLongLong());
    params.episodes = listOf(args.value(QStringLiteral("episodes")));
    params.catchUp = args.value(QStringLiteral("catchUp")).toBool();
    const QVariant choices = args.value(QStringLiteral("choices"));
    if (choices.canConvert<PlayChoices>())
        params.choices = choices.value<PlayChoices>();
    const QVariant session = args.value(QStringLiteral("session"));
    // Tested for presence and not for truth, so an id of 0 is a valid session. open() treats an
    // unset id and an unknown one differently.
    if (session.isValid() && !session.isNull())
        params.session = session.toInt();
    return params;
}

PlayerScreen::PlayerScreen(QObject *parent)
    : QObject(parent),
      m_sheets(new PlayerSheets(*this, this)),
      m_buttonRow(new ButtonRowModel(this)),
      m_live(new PlayerLive(*this, this)),
      m_skips(new PlayerSkips(*this, this))
{
    // Only these two fire once per start; the tick and stats timers repeat until stopped.
    for (QTimer *timer : {&m_hideTimer, &m_flashTimer})
        timer->setSingleShot(true);
    // Texts made here are in the language in use: a change announces them again.
    connect(L10n::instance(), &L10n::changed, this, &PlayerScreen::changed);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // Only over a playing picture with nothing above the player.
        if (!m_closed && playing() && !m_sheetOpen)
            hideControls();
    });
    // Refreshes the time in the back-to-live label, which is on show only with the controls up on
    // a live channel.
    connect(&m_tickTimer, &QTimer::timeout, this, [this] {
        if (!m_closed && live() && m_controlsVisible)
            Q_EMIT changed();
    });
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_toast.reset();
        Q_EMIT changed();
    });
    connect(&m_statsTimer, &QTimer::timeout, this, &PlayerScreen::statsTextChanged);
    connect(m_sheets, &PlayerSheets::changed, this, &PlayerScreen::changed);
    // The skips feed changed, so changed must not be connected back to them, or the two signals
    // would call each other without end. The live part is wired the other way round for its
    // readouts.
    connect(m_skips, &PlayerSkips::changed, this, &PlayerScreen::changed);
    // The behind-live readouts advance with the screen's 1 s tick.
    connect(this, &PlayerScreen::changed, m_live, &PlayerLive::changed);
    // The chip shows only while the controls are hidden.
    connect(this, &PlayerScreen::controlsVisibleChanged, m_skips, &PlayerSkips::changed);
    connect(this, &PlayerScreen::changed, this, [this] { m_buttonRow->setButtons(buttons()); });
}

// Covers a screen destroyed without being closed; after an earlier close() the call does nothing.
PlayerScreen::~PlayerScreen()
{
    close();
}

// Ignored once open() has run, because the session, the busy count and the clean-up in close() all
// depend on one playback for the screen's whole life.
void PlayerScreen::setPlayback(Playback *playback)
{
    if (playback == m_playback || m_opened)
        return;
    m_playback = playback;
    Q_EMIT playbackChanged();
}

void PlayerScreen::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

// An ended session counts as none, and the readouts below go through here, so each of them must
// cope with null. The result should be fetched again after a co_await rather than kept.
PlaybackSession *PlayerScreen::session() const
{
    return m_session && !m_session->ended() ? m_session.data() : nullptr;
}

SettingsState *PlayerScreen::settings() const
{
    return m_playback ? m_playback->settings() : nullptr;
}

AppState *PlayerScreen::app() const
{
    return m_playback ? m_playback->app() : nullptr;
}

const PlaybackTimings &PlayerScreen::timings() const
{
    return m_playback ? m_playback->timings() : defaultTimings();
}

// Wall time is what the guide's start and stop times are compared with; the pacing of seeks uses
// the steady clock instead.
qint64 PlayerScreen::wallNow() const
{
    return m_playback ? m_playback->clocks().wall() : PlaybackClocks{}.wall();
}

QString PlayerScreen::subtitleService() const
{
    const QString base = m_playback ? m_playback->subtitleService() : QString();
    return base.isEmpty() ? QString::fromLatin1(SubtitleSearch::defaultBase) : base;
}

// Installed on the window by open(), so it sees a key before the focused item does. Whatever it
// does not claim is passed to the base class.
bool PlayerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_closed || m_sheetOpen || !m_view || !m_view->isVisible())
        return QObject::eventFilter(watched, event);
    // Only while the player has the focus: a popup over it keeps its own keys.
    QQuickWindow *window = m_view->window();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    // With nothing focused, isAncestorOf gets null and answers false, so the key is passed on.
    if (focused != m_view && !m_view->isAncestorOf(focused))
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // A true result stops the key here; false lets the focused button have it.
    return handleKey(key->key(), key->isAutoRepeat(), key->text());
}

void PlayerScreen::startWithArgs(const QVariantMap &args)
{
    open(PlayerParams::fromArgs(args));
}

void PlayerScreen::open(PlayerParams params, Playback *playback)
{
    if (m_opened)
        return;
    // Has to come before m_opened is set, since setPlayback() refuses afterwards.
    if (playback)
        setPlayback(playback);
    // Set even when there is no playback, so such a call uses up the one chance to open.
    m_opened = true;
    if (!m_playback)
        return;

    // Counted by the flag, so that close() lowers the busy state only if it was raised here.
    Screensaver::instance()->raiseBusy();
    m_busyRaised = true;
    m_lifecycle = std::make_unique<AppLifecycle>(m_view ? m_view->window() : nullptr);
    if (m_view && m_view->window()) {
        // Remembered because close() must take the filter off this same window, and the view may
        // be in another one by then.
        m_filtered = m_view->window();
        m_filtered->installEventFilter(this);
    }
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &PlayerScreen::onLifecycle);

    // Null both when no session was asked for and when the id is unknown; the branches below tell
    // the two apart.
    PlaybackSession *running = params.session ? m_playback->session(*params.session) : nullptr;
    const MediaItemPtr shown = running ? running->current() : params.item;
    const QString url = running && shown ? shown->url.value_or(QString()) : params.url;
    const QUrl parsed(url);
    // Only the host of the address goes into the crash note, not its path or query. An address
    // without a host is noted as the word null.
    const QString host = parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : QStringLiteral("null");
    const QString decoder = settings() ? settings()->decoder() : QString();
    const bool isLive = shown && shown->kind == MediaKind::live;
    CrashGuard::begin((isLive ? QStringLiteral("live") : QStringLiteral("vod")) + QStringLiteral(" host=") + host
                      + QStringLiteral(" decoder=") + decoder + QStringLiteral(" output=gpu"));

    if (running) {
        // A running stream is shown as it plays: nothing is set on its engine, nothing opened.
        // Over the watch page the page keeps its hold and takes the session back; from the mini
        // player the session moves here.
        m_fromWatch = running->view() == PlaybackView::watch;
        if (running->view() == PlaybackView::mini)
            running->move(PlaybackView::mini, PlaybackView::player);
        else
            running->hold(PlaybackView::player);
        m_playback->keepAwake(true);
        attach(running);
        // Follows attach(), so anything it signals already has its listeners here.
        running->adopted();
        CrashGuard::mark(QStringLiteral("playing"));
    } else if (!params.session) {
        // Reached only when no session id was given. An id that names no session starts nothing,
        // and the screen stays without one.
        SessionStart start;
        start.view = PlaybackView::player;
        start.title = params.title;
        start.url = params.url;
        start.item = params.item;
        start.queue = std::move(params.queue);
        start.episodes = std::move(params.episodes);
        start.at = params.at;
        start.choices = params.choices;
        start.catchUp = params.catchUp;
        attach(m_playback->start(std::move(start)));
    }
    detach(askPip(), QStringLiteral("player pip"));
    m_subs << connect(Pip::changes(), &PipChanges::changed, this, [this](bool entered) {
        if (entered && !m_closed)
            hideControls();
    });
    m_tickTimer.start(timings().player.tick);
    scheduleHide();
}

// The connections are collected in m_subs because the session can live on in the mini player or
// the watch page, and close() must cut them while both objects still exist.
void PlayerScreen::attach(PlaybackSession *session)
{
    m_session = session;
    if (!session)
        return;
    m_subs << connect(session, &PlaybackSession::changed, this, &PlayerScreen::changed);
    m_subs << connect(session, &PlaybackSession::positionChanged, this, &PlayerScreen::positionChanged);
    m_subs << connect(session, &PlaybackSession::itemChanged, m_live, &PlayerLive::changed);
    m_subs << connect(session, &PlaybackSession::changed, m_skips, &PlayerSkips::changed);
    // A fixed text: it carries the channel's own name.
    m_subs << connect(session, &PlaybackSession::copyTried, this,
                      [this](const QString &name) { flash(QStringLiteral("Trying another copy of ") + name); });
    m_subs << connect(session, &PlaybackSession::introRemembered, this,
                      [this] { flash(brintle::tr(QStringLiteral("Skip remembered for the next episodes"))); });
    // An ended session makes engine() return null, so whoever shows the engine has to read it
    // again.
    m_subs << connect(session, &PlaybackSession::finished, this, &PlayerScreen::engineChanged);
    // The session may have been running before the connections were made, so everything is
    // announced once by hand.
    Q_EMIT engineChanged();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

QCoro::Task<> PlayerScreen::askPip()
{
    QPointer<PlayerScreen> self(this);
    const bool available = co_await Pip::available();
    // self is tested first: if the screen was destroyed during the wait, reading m_closed would
    // touch freed memory.
    if (!self || m_closed || available == m_pipAvailable)
        co_return;
    m_pipAvailable = available;
    Q_EMIT changed();
}

QCoro::Task<> PlayerScreen::applyShaders()
{
    QPointer<PlaybackSession> shown = session();
    if (shown)
        co_await shown->applyShaders();
}

void PlayerScreen::savePosition(bool notify)
{
    if (PlaybackSession *shown = session())
        shown->savePosition(notify);
}

void PlayerScreen::onLifecycle(LifecycleState state)
{
    PlaybackSession *shown = session();
    // After a move to the mini player the session's view is no longer player, so this screen stops
    // passing on the app's state.
    if (!m_closed && shown && shown->view() == PlaybackView::player)
        shown->onLifecycle(state);
}

bool PlayerScreen::failover()
{
    PlaybackSession *shown = session();
    return !m_closed && shown && shown->failover();
}

// ---- what the session shows ----

MpvEngine *PlayerScreen::engine() const
{
    PlaybackSession *shown = session();
    return shown ? shown->engine() : nullptr;
}

MediaItemPtr PlayerScreen::current() const
{
    PlaybackSession *shown = session();
    return shown ? shown->current() : nullptr;
}

int PlayerScreen::index() const
{
    PlaybackSession *shown = session();
    return shown ? shown->index() : 0;
}

QString PlayerScreen::title() const
{
    PlaybackSession *shown = session();
    return shown ? shown->title() : QString();
}

bool PlayerScreen::live() const
{
    PlaybackSession *shown = session();
    return shown && shown->live();
}

// Without a session this reads as playing, and buffering() as buffering. The play button then
// shows pause, and the hide timer may still hide the controls.
bool PlayerScreen::playing() const
{
    PlaybackSession *shown = session();
    return !shown || shown->playing();
}

bool PlayerScreen::buffering() const
{
    PlaybackSession *shown = session();
    return !shown || shown->buffering();
}

bool PlayerScreen::started() const
{
    PlaybackSession *shown = session();
    return shown && shown->started();
}

QString PlayerScreen::error() const
{
    PlaybackSession *shown = session();
    return shown ? shown->error().value_or(QString()) : QString();
}

QString PlayerScreen::errorAdvice() const
{
    const QString text = error();
    return text.isEmpty() ? QString() : friendlyPlayerError(text).text;
}

QString PlayerScreen::errorHint() const
{
    const QString text = error();
    if (text.isEmpty())
        return {};
    return friendlyPlayerError(text).suggestSoftwareDecoder
        ? brintle::tr(QStringLiteral(
              "Press Back to leave. If this keeps happening, try Settings > Playback > Decoder > Software."))
        : brintle::tr(QStringLiteral("Press Back to leave."));
}

// The session counts in seconds and the slider in milliseconds: 12.5 becomes 12500. slideTo()
// converts back.
double PlayerScreen::positionMs() const
{
    PlaybackSession *shown = session();
    return shown ? shown->position() * 1000.0 : 0;
}

double PlayerScreen::durationMs() const
{
    PlaybackSession *shown = session();
    return shown ? shown->duration() * 1000.0 : 0;
}

QString PlayerScreen::positionText() const
{
    return fmt(std::chrono::milliseconds(qRound64(positionMs())));
}

QString PlayerScreen::durationText() const
{
    return fmt(std::chrono::milliseconds(qRound64(durationMs())));
}

QString PlayerScreen::statsText() const
{
    MpvEngine *player = engine();
    if (!m_stats || !player)
        return {};
    // A size of 0 or less is shown as a question mark.
    auto size = [](int value) { return value > 0 ? QString::number(value) : QStringLiteral("?"); };
    const double rate = session() ? session()->rate() : 1.0;
    // Whole rates get one decimal and others two: 1 gives 1.0 and 1.25 gives 1.25.
    const QString shownRate = QString::number(rate, 'f', rate == std::floor(rate) ? 1 : 2);
    using std::chrono::milliseconds;
    return QStringList{
        QStringLiteral("Video   ") + size(player->videoWidth()) + QLatin1Char('x') + size(player->videoHeight()),
        QStringLiteral("Buffer  %1s (target %2s)")
            .arg(qRound64(player->bufferedSeconds()))
            .arg(settings() ? settings()->bufferSecs() : 0),
        QStringLiteral("Decoder ") + (settings() ? settings()->decoder() : QString()),
        QStringLiteral("Speed   ") + shownRate + QLatin1Char('x'),
        QStringLiteral("Pos     ") + fmt(milliseconds(qRound64(player->position() * 1000))) + QStringLiteral(" / ")
            + fmt(milliseconds(qRound64(player->duration() * 1000))),
    }
        .join(QLatin1Char('\n'));
}

// ---- the hand-over and the close ----

void PlayerScreen::minimize()
{
    PlaybackSession *shown = session();
    // A session that shows an error, has no engine or belongs to the watch page is not handed
    // over, and the call then does nothing.
    if (!error().isEmpty() || m_fromWatch || m_closed || !shown || !shown->engine())
        return;
    // Tells close() not to release the session, which by then belongs to the mini player. It has
    // to be set before leaveRequested, since a listener may close the screen straight from that
    // signal.
    m_handedOver = true;
    shown->savePosition(true);
    shown->move(PlaybackView::player, PlaybackView::mini);
    Q_EMIT leaveRequested();
}

void PlayerScreen::close()
{
    if (!m_opened || m_closed)
        return;
    // Set before anything is undone, so that timer handlers, a pending askPip() and a second
    // close() all back out.
    m_closed = true;
    m_lifecycle.reset();
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    if (m_busyRaised)
        Screensaver::instance()->lowerBusy();
    // Without a playback, open() stopped early and there is no session, connection or crash note
    // to undo.
    if (!m_playback)
        return;
    CrashGuard::mark(QStringLiteral("closing"));
    // Needs the session, so it comes before the release below.
    savePosition(true);
    // Cut before the session is let go, so that what it signals from then on cannot reach a
    // closing screen.
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    m_live->stop();
    m_sheets->stop();
    for (QTimer *timer : {&m_hideTimer, &m_statsTimer, &m_flashTimer, &m_tickTimer})
        timer->stop();
    // Handed to the mini player, the session is no longer this screen's; from the watch page, it
    // goes back to the page.
    if (PlaybackSession *shown = session(); shown && !m_handedOver)
        shown->release(PlaybackView::player);
    CrashGuard::end();
}

// Unlike the playback, the navigator may be replaced while the screen is open, so users should ask
// for it at the moment of use.
void PlayerScreen::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
