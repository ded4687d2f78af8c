/*
 * Runs playback for one stream or a queue of channels: opening arguments become parameters, an
 * engine is created or taken over, and its signals are mirrored into members for the view. open()
 * does the synchronous set-up once and then launches the start() coroutine, which applies the
 * settings before it opens the media. The first usable position above zero marks playback as
 * started. On live channels an engine error or a stall leads to failover(), which works through
 * other copies of the channel. Buttons and keys share the same seek, zap and sheet actions.
 * close() takes the set-up down once, and coroutines check that the screen still exists before
 * touching it after a wait.
 */
#include "screens/player_screen.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "provided_states.h"
#include "screens/player_sheets.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/engine_factory.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "services/playback/pip.h"
#include "services/provider/provider_url.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/app_lifecycle.h"
#include "widgets/cast_sheet.h"
#include "widgets/keep_awake.h"
#include "widgets/mini_player.h"
#include "widgets/screensaver.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// One value shared by all player screens. A timer reads its interval when it is started, so
// changing the timings does not affect a timer that is already running.
PlayerTimings &timings()
{
    static PlayerTimings value;
    return value;
}

PlayerScreen::EngineFactory &engineFactory()
{
    static PlayerScreen::EngineFactory factory;
    return factory;
}

// An empty function means that no replacement clock is set, and now() then uses its own timer.
std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

// Engine lines and errors reach the breadcrumbs and the screen only without credentials and
// with every address cut down to its host.
QString redacted(const QString &text)
{
    return redactUrls(redactSecrets(text));
}

// Gives nullopt for a missing or null value and for a list that holds no usable item, so a queue
// or episode list read from the arguments has at least one entry. Entries that do not yield an
// item are dropped and later ones move up: item, text, item becomes a list of two.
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

// The inner max keeps the upper bound from dropping below zero for an empty list, since std::clamp
// needs its bounds in order. Index 7 of 3 items gives 2, and index 4 of 0 items gives 0.
int clampIndex(qsizetype index, qsizetype count)
{
    return static_cast<int>(std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, count - 1)));
}

// The id comes back through press(), so it must be one that press() compares against or passes on
// to the sheets.
QVariantMap button(const QString &id, const QString &label, const QString &icon, bool on = false)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("on"), on}};
}

} // namespace

// A missing key gives an invalid variant, so its text field becomes empty, its flag false and its
// optional field stays unset.
PlayerParams PlayerParams::fromArgs(const QVariantMap &args)
{
    PlayerParams params;
    params.title = args.value(QStringLiteral("title")).toString();
    params.url = args.value(QStringLiteral("url")).toString();
    params.item = args.value(QStringLiteral("item")).value<MediaItemPtr>();
    params.queue = listOf(args.value(QStringLiteral("queue")));
    // Zero counts as a given start position and differs from no position at all. The value is in
    // milliseconds.
    const QVariant at = args.value(QStringLiteral("at"));
    if (at.isValid() && !at.isNull())
        params.at = std::chrono::milliseconds(at.toLongLong());
    params.episodes = listOf(args.value(QStringLiteral("episodes")));
    params.catchUp = args.value(QStringLiteral("catchUp")).toBool();
    // value() on a variant that cannot convert returns a default object, which would make the
    // optional look set. The check keeps it empty, and the same goes for the session and the
    // listener below.
    const QVariant choices = args.value(QStringLiteral("choices"));
    if (choices.canConvert<PlayChoices>())
        params.choices = choices.value<PlayChoices>();
    params.fromWatchPage = args.value(QStringLiteral("fromWatch")).toBool();
    const QVariant session = args.value(QStringLiteral("session"));
    if (session.canConvert<MiniSession>())
        params.session = session.value<MiniSession>();
    const QVariant listener = args.value(QStringLiteral("onItemChanged"));
    if (listener.canConvert<ItemListener>())
        params.onItemChanged = listener.value<ItemListener>().call;
    return params;
}

PlayerScreen::PlayerScreen(QObject *parent)
    : QObject(parent), m_sheets(new PlayerSheets(*this)), m_live(new PlayerLive(this)), m_skips(new PlayerSkips(this))
{
    // These three fire once per start. The save, tick and stats timers repeat until they are
    // stopped.
    for (QTimer *timer : {&m_hideTimer, &m_stallTimer, &m_flashTimer})
        timer->setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // Only over a playing picture with nothing above the player.
        if (!m_closed && m_playing && !m_sheetOpen)
            hideControls();
    });
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { savePosition(); });
    // The live buttons include the distance behind live, so the view is told to read them again at
    // intervals, but not while the controls are hidden.
    connect(&m_tickTimer, &QTimer::timeout, this, [this] {
        if (!m_closed && live() && m_controlsVisible)
            Q_EMIT changed();
    });
    // The result of failover() is not used here: when no copy is left, a stall sets no error,
    // unlike an engine error in takeEngineError().
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (!m_closed && !m_started)
            failover();
    });
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_toast.reset();
        Q_EMIT changed();
    });
    // Nothing is computed on the tick. The signal has the reader call statsText(), which takes
    // fresh values from the engine.
    connect(&m_statsTimer, &QTimer::timeout, this, &PlayerScreen::statsTextChanged);
}

// close() returns at once for a screen that was not opened or is already closed, so destruction
// after an ordinary close does no work twice.
PlayerScreen::~PlayerScreen()
{
    close();
}

void PlayerScreen::setTimingsForTesting(const PlayerTimings &value)
{
    timings() = value;
}

void PlayerScreen::setEngineFactoryForTesting(EngineFactory factory)
{
    engineFactory() = std::move(factory);
}

void PlayerScreen::setClockForTesting(std::function<qint64()> clock)
{
    testClock() = std::move(clock);
}

// Gives milliseconds that are useful as differences, such as the gap between two seeks. Without a
// test clock they count from the first call in the process, so a single value has no meaning by
// itself.
qint64 PlayerScreen::now() const
{
    if (testClock())
        return testClock()();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

// Set the view before open(): the key filter and the lifecycle watcher take their window from it
// there, and a view set later does not move them.
void PlayerScreen::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

// Returning true stops the event, and false lets it travel on to the focused item. The result of
// handleKey() therefore decides who gets the key.
bool PlayerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_closed || m_sheetOpen || !m_view || !m_view->isVisible())
        return QObject::eventFilter(watched, event);
    // Only while the player has the focus: a popup over it keeps its own keys.
    QQuickWindow *window = m_view->window();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    // With no window or no focused item neither test matches, so the key passes on untouched.
    if (focused != m_view && !m_view->isAncestorOf(focused))
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    return handleKey(key->key(), key->isAutoRepeat(), key->text());
}

void PlayerScreen::startWithArgs(const QVariantMap &args)
{
    open(PlayerParams::fromArgs(args));
}

// The order of the set-up matters. The parameters and settings are in place before live() or the
// decoder is read, and the engine exists and is subscribed to before start(), whose coroutine runs
// at once up to its first wait. A second call is ignored.
void PlayerScreen::open(PlayerParams params, SettingsState *settings, AppState *app)
{
    if (m_opened)
        return;
    m_opened = true;
    m_params = std::move(params);
    m_settings = settings ? settings : ProvidedStates::settings();
    m_app = app ? app : ProvidedStates::app();
    m_vod = m_params.item;
    m_vodTitle = m_params.title;

    Screensaver::instance()->raiseBusy();
    m_busyRaised = true;
    // One engine plays at a time: a fresh open ends the mini player's playback, right after this
    // set-up and ahead of the screen's own open. That close lets the display sleep, so the
    // player asks again once it is done.
    if (!m_params.session && MiniPlayer::instance()->active()) {
        // The mini player is the timer's context object, so its close still runs if this screen is
        // destroyed first. The guarded pointer covers the part that touches the screen.
        QTimer::singleShot(0, MiniPlayer::instance(), [self = QPointer<PlayerScreen>(this)] {
            MiniPlayer::instance()->close();
            if (self && !self->m_closed && !self->m_handedOver && !self->m_params.fromWatchPage)
                KeepAwake::setOn(true);
        });
    }

    // Finds the opening item by key, not by pointer, and takes the first match: with keys a, b, c
    // and item b the index becomes 1. An item that is not in the queue leaves the index at 0.
    if (m_params.queue && m_params.item) {
        const MediaList &queue = *m_params.queue;
        const QString key = m_params.item->key();
        qsizetype found = 0;
        for (qsizetype i = 0; i < static_cast<qsizetype>(queue.size()); ++i) {
            if (queue[static_cast<size_t>(i)]->key() == key) {
                found = i;
                break;
            }
        }
        m_index = clampIndex(found, static_cast<qsizetype>(queue.size()));
    }

    m_lifecycle = std::make_unique<AppLifecycle>(m_view ? m_view->window() : nullptr);
    // Key events reach the window before the focused item, so a filter there lets the player take
    // a key ahead of its own buttons. The window is remembered so that close() removes the filter
    // from the same one.
    if (m_view && m_view->window()) {
        m_filtered = m_view->window();
        m_filtered->installEventFilter(this);
    }
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &PlayerScreen::onLifecycle);

    // The crash record gets the host alone, because a stream's path or query can carry
    // credentials. An address without a host is recorded as the word null.
    const QUrl parsed(m_params.url);
    const QString host = parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : QStringLiteral("null");
    const QString decoder = m_settings ? m_settings->decoder() : QString();
    CrashGuard::begin((live() ? QStringLiteral("live") : QStringLiteral("vod")) + QStringLiteral(" host=") + host
                      + QStringLiteral(" decoder=") + decoder + QStringLiteral(" output=gpu"));

    // A session brings an engine that is already playing, so it is shared as it is and gets no new
    // configuration.
    if (m_params.session && m_params.session->player) {
        m_player = m_params.session->player;
    } else {
        MpvEngineConfig config;
        config.logLevel = QStringLiteral("warn");
        // The buffer is 16 MiB on a TV and 32 MiB elsewhere, which includes the case without
        // settings.
        config.bufferBytes = (m_settings && m_settings->isTv()) ? qint64(16777216) : qint64(33554432);
        // Any decoder value but "software" keeps hardware decoding on, an empty one included.
        config.hardwareDecoding = decoder != QLatin1String("software");
        m_player = makeEngine(engineFactory(), config);
    }
    Q_EMIT engineChanged();

    KeepAwake::setOn(true);
    subscribe();

    m_saveTimer.start(timings().save);
    m_tickTimer.start(timings().tick);
    detach(start(), QStringLiteral("player start"));
    scheduleHide();
}

// Each connection goes into m_subs so that close() can cut it: an engine handed to the mini player
// lives on and would otherwise keep driving this screen. The lambdas may hold the raw engine
// pointer because the engine is also the sender of their signals.
void PlayerScreen::subscribe()
{
    MpvEngine *player = m_player.get();
    if (!player)
        return;
    m_subs << connect(player, &MpvEngine::pausedChanged, this, [this, player] {
        m_playing = !player->paused();
        Q_EMIT changed();
    });
    m_subs << connect(player, &MpvEngine::logMessage, this, [](const QString &level, const QString &line) {
        CrashGuard::log(level + QLatin1Char(' ') + redacted(line));
    });
    m_subs << connect(player, &MpvEngine::endFile, this, &PlayerScreen::onEngineError);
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
    m_subs << connect(player, &MpvEngine::positionChanged, this, &PlayerScreen::onPosition);
    // The flag can also change back to false, so its value is checked. Live channels have no next
    // episode to offer.
    m_subs << connect(player, &MpvEngine::eofReachedChanged, this, [this, player] {
        if (player->eofReached() && !live() && !m_closed)
            offerNextEpisode();
    });
    detach(askPip(), QStringLiteral("player pip"));
    m_subs << connect(Pip::changes(), &PipChanges::changed, this, [this](bool entered) {
        if (entered && !m_closed)
            hideControls();
    });
}

// Asks the system and emits changed() only if the answer differs from the one held, so repeated
// questions do not make the view refresh.
QCoro::Task<> PlayerScreen::askPip()
{
    QPointer<PlayerScreen> self(this);
    const bool available = co_await Pip::available();
    if (!self || m_closed || available == m_pipAvailable)
        co_return;
    m_pipAvailable = available;
    Q_EMIT changed();
}

// Turns a failure of the opening into an error on screen, so that no exception leaves the
// coroutine. A taken-over session skips the opening, as its media is already loaded.
QCoro::Task<> PlayerScreen::start()
{
    QPointer<PlayerScreen> self(this);
    if (m_params.session) {
        adoptSession();
        co_return;
    }
    try {
        co_await startOwn();
    } catch (const std::exception &failure) {
        // The failure may arrive after the screen is gone. If the screen exists but is closed, the
        // failure is still logged below but not shown.
        if (!self)
            co_return;
        const QString text = redacted(QString::fromUtf8(failure.what()));
        CrashGuard::log(QStringLiteral("exception ") + text);
        if (!m_closed)
            setError(text);
    }
}

QCoro::Task<> PlayerScreen::startOwn()
{
    QPointer<PlayerScreen> self(this);
    // The shared pointer keeps the engine alive across the waits even if the screen releases its
    // own.
    const std::shared_ptr<MpvEngine> player = m_player;
    if (!player)
        throw std::runtime_error("The video engine could not be started.");
    SettingsState *settings = m_settings;
    if (!settings)
        throw std::runtime_error("The player has no settings.");
    const bool isLive = live();
    // Each choice made for this playback wins over the saved setting on its own: a chosen speed of
    // 1.5 is used while an unset audio language still comes from the settings.
    const PlayChoices choices = m_params.choices.value_or(PlayChoices{});
    // Everything the opening needs is read now: the screen and its settings may be gone by the
    // time an engine call answers, while the engine itself lives on.
    const int bufferSecs = settings->bufferSecs();
    const int rewindMiB = settings->isTv() ? 24 : 48;
    const bool fastStart = settings->fastStart();
    const QString audioLang = choices.audioLang.value_or(settings->audioLang());
    const QString subLang = choices.subLang.value_or(settings->subLang());
    const bool subsOn = choices.subsOn.value_or(settings->subsOn());
    const QString userAgent = settings->userAgent();
    const SubtitleStyle subStyle{settings->subColor(), settings->subBackground(), settings->subSize(),
                                 settings->subBold(), settings->subBottom()};
    const double speed = choices.speed.value_or(settings->speed());

    // These calls use just the engine and the local copies, so the screen need not be checked
    // between them. They come before the open so that the stream starts with them in effect.
    co_await applyBuffer(player.get(), bufferSecs);
    if (isLive) {
        co_await allowRewind(player.get(), rewindMiB);
        co_await applyFastStart(player.get(), fastStart);
    }
    co_await applyPlaybackPrefs(player.get(), audioLang, subLang, subsOn, userAgent);
    co_await applySubtitleStyle(player.get(), subStyle);
    if (!self || m_closed)
        co_return;
    // This member function reads the screen's settings and engine, so the check above has to come
    // first.
    co_await applyShaders();
    if (!self || m_closed)
        co_return;
    CrashGuard::mark(QStringLiteral("props"));
    CrashGuard::mark(QStringLiteral("open"));
    if (m_params.queue) {
        co_await openQueue();
    } else {
        // The engine takes seconds: a stored 90500 ms becomes 90.5. A queue does not use this
        // start position.
        const double startSeconds = m_params.at ? static_cast<double>(m_params.at->count()) / 1000.0 : 0.0;
        co_await player->open(m_params.url, m_vod ? m_vod->hdr : std::nullopt, startSeconds);
        co_await player->play();
    }
    if (!self || m_closed)
        co_return;
    CrashGuard::mark(QStringLiteral("opened"));
    // The first position can overtake the open's answer; the breadcrumbs keep the real order.
    m_openMarked = true;
    if (m_started)
        CrashGuard::mark(QStringLiteral("playing"));
    // The stall time starts once the open has been answered, so slow option calls before it do not
    // count against the channel.
    armStall();
    loadChapters();
    // Live channels stay at the engine's own rate, and a speed of 1.0 needs no call.
    if (!isLive && speed != 1.0)
        co_await player->setRate(speed);
    if (!self || m_closed)
        co_return;
    onChannelChanged();
}

// The engine was running before subscribe() connected to it, so changes made earlier are not
// signalled again. Its state is copied once here and announced at the end. Marking playback as
// started keeps onPosition() from reporting the start a second time.
void PlayerScreen::adoptSession()
{
    MpvEngine *player = m_player.get();
    if (player) {
        m_playing = !player->paused();
        m_buffering = player->buffering();
        m_duration = player->duration();
        m_position = player->position();
        m_rate = player->rate();
    }
    m_started = true;
    m_openMarked = true;
    CrashGuard::mark(QStringLiteral("playing"));
    loadChapters();
    onChannelChanged();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

QCoro::Task<> PlayerScreen::applyShaders()
{
    if (!m_settings || !m_player)
        co_return;
    // Ids and sources are copied into a local list, so the wait below does not depend on the
    // settings.
    QList<QPair<QString, QString>> shaders;
    for (const ShaderDef &shader : m_settings->activeShaders())
        shaders.append({shader.id, shader.src});
    const std::shared_ptr<MpvEngine> player = m_player;
    // The namespace prefix is needed: without it the name finds this member function, which takes
    // no arguments, and the call does not compile.
    co_await brintle::applyShaders(player.get(), shaders);
}

// An end for any other reason is not a failure. Reaching the end of a film is handled through the
// eofReached signal.
void PlayerScreen::onEngineError(const QString &reason, const QString &text)
{
    if (reason != QLatin1String("error") || m_closed)
        return;
    // The engine delivers its log lines after its events: the lines that tell what went wrong
    // (the HTTP status, the decoder's complaint) are in once this drain of events is over.
    QTimer::singleShot(0, this, [this, text] { takeEngineError(text); });
}

// Joins the error text with up to three of the latest log lines: from 10 lines it takes those at 7
// to 9, and from 2 lines both. The text is logged in any case, but shown only when failover()
// finds no other copy.
void PlayerScreen::takeEngineError(const QString &text)
{
    if (m_closed)
        return;
    QStringList lines{text};
    if (m_player) {
        const QStringList recent = m_player->recentLog();
        lines.append(recent.mid(std::max<qsizetype>(0, recent.size() - 3)));
    }
    const QString shown = redacted(lines.join(QLatin1Char('\n')));
    CrashGuard::log(QStringLiteral("error ") + shown);
    if (!failover() && !m_closed)
        setError(shown);
}

void PlayerScreen::setError(const QString &text)
{
    m_error = text;
    Q_EMIT changed();
}

// Handles each position report. A position of zero does not count as playback, and once the start
// is seen, the stall timer has no effect and an earlier error is cleared.
void PlayerScreen::onPosition()
{
    if (!m_player)
        return;
    m_position = m_player->position();
    Q_EMIT positionChanged();
    // The first position above zero becomes the channel's origin. onChannelChanged() resets it, so
    // the next channel gets its own.
    if (!m_liveOrigin && m_position > 0 && m_live->originReady()) {
        m_liveOrigin = m_position;
        m_live->originSeen();
    }
    if (!live())
        updateSkipOffer();
    // After a tune the old channel's last positions must not count as the new one starting.
    if (m_position > 0 && !m_started && m_live->originReady()) {
        m_started = true;
        m_buffering = m_player->buffering();
        if (m_openMarked)
            CrashGuard::mark(QStringLiteral("playing"));
        m_error.reset();
        Q_EMIT changed();
    }
}

// Runs after the first opening as well as for a taken-over session. The listener is told even when
// there is no item, while the steps that store something need one.
void PlayerScreen::onChannelChanged()
{
    m_liveOrigin.reset();
    m_live->onChannelChanged();
    const MediaItemPtr &cur = current();
    if (m_params.onItemChanged)
        m_params.onItemChanged(cur, title());
    if (!cur)
        return;
    // Catch-up playback does not mark the channel as watched and does not replace the last live
    // channel.
    if (!m_params.catchUp && m_app)
        m_app->markWatched(cur);
    if (live() && !m_params.catchUp && m_settings) {
        m_settings->set(QStringLiteral("lastLive"), cur->key(), false);
        // close() sets this back to false unless the mini player took over, so it stays true when
        // the application ends without closing the screen.
        m_settings->set(QStringLiteral("lastLiveOpen"), true, false);
    }
}

// Takes position and duration from the engine itself, not from the mirrored members, and rounds
// seconds to milliseconds: 12.3456 becomes 12346. Live channels, catch-up and a plain address
// without an item store nothing.
void PlayerScreen::savePosition(bool notify)
{
    if (live() || m_params.catchUp || !m_app || !m_vod || !m_player)
        return;
    using std::chrono::milliseconds;
    m_app->savePosition(*m_vod, milliseconds(qRound64(m_player->position() * 1000)),
                        milliseconds(qRound64(m_player->duration() * 1000)), notify);
}

void PlayerScreen::onLifecycle(LifecycleState state)
{
    if (state == LifecycleState::paused)
        CrashGuard::mark(QStringLiteral("background"));
    // The video view's own rule, for live channels too: a suspended or ending application stops
    // the picture, and nothing resumes it later.
    if ((state == LifecycleState::paused || state == LifecycleState::detached) && m_player && !m_closed && m_playing) {
        m_player->pause();
        return;
    }
    if (live() || m_closed || !m_player)
        return;
    const bool pauseOnLeave = m_settings && m_settings->pauseOnLeave();
    // m_pausedByLeave tells a pause made here from one made by the viewer, so leaveAction() can
    // decide whether coming back should resume. It is cleared before playing again.
    switch (leaveAction(state, pauseOnLeave, m_playing, m_pausedByLeave)) {
    case LeaveAction::pause:
        m_pausedByLeave = true;
        m_player->pause();
        break;
    case LeaveAction::resume:
        m_pausedByLeave = false;
        m_player->play();
        break;
    case LeaveAction::none:
        break;
    }
}

// The stop drops a countdown left from an earlier opening. For anything but live it stays stopped,
// so a slow film does not trigger failover().
void PlayerScreen::armStall()
{
    m_stallTimer.stop();
    if (live())
        m_stallTimer.start(timings().stall);
}

// Returns true once another copy is being opened. m_tried keeps, per channel key, the index to
// look at next, so no index is tried twice: with copies A, one without an address, and C, the
// first call opens A and stores 1, the second skips to C and stores 3, and the third returns
// false.
bool PlayerScreen::failover()
{
    if (!live() || m_closed || !m_app)
        return false;
    const MediaItemPtr cur = current();
    const MediaList copies = m_app->alternatesFor(*cur);
    const QString key = cur->key();
    for (qsizetype i = m_tried.value(key, 0); i < static_cast<qsizetype>(copies.size()); ++i) {
        const MediaItemPtr &copy = copies[static_cast<size_t>(i)];
        if (!copy || !copy->url || copy->url->isEmpty())
            continue;
        m_tried.insert(key, static_cast<int>(i) + 1);
        // Stored by queue index for sourceOf(). current() still returns the original item, so the
        // title and the key used for m_tried stay those of the channel.
        m_copies.insert(m_index, copy);
        // Cleared so that the stall timer applies to the new copy and onPosition() can report its
        // start.
        m_started = false;
        // A fixed text: it carries the channel's own name.
        flash(QStringLiteral("Trying another copy of ") + cur->name);
        detach(openCopy(copy), QStringLiteral("player failover"));
        return true;
    }
    return false;
}

// The item is taken by value because failover() passes a reference into a local list, which is
// gone before the waits end.
QCoro::Task<> PlayerScreen::openCopy(MediaItemPtr copy)
{
    QPointer<PlayerScreen> self(this);
    const std::shared_ptr<MpvEngine> player = m_player;
    try {
        // In a queue the copy reaches the engine through m_copies and sourceOf(). Outside one it
        // is opened directly, and failover() has already made sure that it has an address.
        if (m_params.queue) {
            co_await openQueue();
        } else {
            co_await player->open(*copy->url, copy->hdr);
            co_await player->play();
        }
    } catch (const std::exception &) {
        // The error event and the stall timer follow up on a copy that cannot open.
    }
    // Armed after a failed opening too, so the next stall moves on to the following copy.
    if (self && !m_closed)
        armStall();
}

// The index is resolved when this is called, so a replacement copy recorded just before is the one
// that opens. Without an item or an engine it returns quietly.
QCoro::Task<> PlayerScreen::openQueue()
{
    const MediaItemPtr source = sourceOf(m_index);
    const std::shared_ptr<MpvEngine> player = m_player;
    if (!source || !player)
        co_return;
    co_await player->open(source->url.value_or(QString()), source->hdr);
    co_await player->play();
}

// A replacement copy wins over the queue's own entry. This names what to play, while current()
// names what the viewer chose.
MediaItemPtr PlayerScreen::sourceOf(int index) const
{
    if (auto it = m_copies.constFind(index); it != m_copies.constEnd())
        return it.value();
    if (m_params.queue)
        return (*m_params.queue)[static_cast<size_t>(index)];
    return m_params.item;
}

// Returns a reference to the stored pointer, so the queue must not be replaced while a caller
// holds it. The index has to lie within the queue, as open() arranges for a queue that is not
// empty.
const MediaItemPtr &PlayerScreen::current() const
{
    if (m_params.queue)
        return (*m_params.queue)[static_cast<size_t>(m_index)];
    return m_vod;
}

QString PlayerScreen::title() const
{
    if (m_params.queue)
        return current() ? current()->name : QString();
    return m_vodTitle;
}

// Asks the current item each time, so the answer follows a channel change. A plain address without
// an item counts as not live.
bool PlayerScreen::live() const
{
    const MediaItemPtr &cur = current();
    return cur && cur->kind == MediaKind::live;
}

QString PlayerScreen::errorAdvice() const
{
    return m_error ? friendlyPlayerError(*m_error).text : QString();
}

QString PlayerScreen::errorHint() const
{
    if (!m_error)
        return {};
    return friendlyPlayerError(*m_error).suggestSoftwareDecoder
        ? brintle::tr(QStringLiteral(
              "Press Back to leave. If this keeps happening, try Settings > Playback > Decoder > Software."))
        : brintle::tr(QStringLiteral("Press Back to leave."));
}

// Hands the running engine to the mini player and then asks to leave. m_handedOver has to be set
// before that request, because close() reads it to decide whether to stop the engine and let the
// display sleep.
void PlayerScreen::minimize()
{
    if (m_error || m_params.fromWatchPage || m_closed || !m_player)
        return;
    m_handedOver = true;
    savePosition(true);
    MiniPlayer::instance()->start(
        MiniSession{m_player, current(), m_params.queue, m_params.episodes, title(), m_params.catchUp});
    Q_EMIT leaveRequested();
}

void PlayerScreen::close()
{
    if (!m_opened || m_closed)
        return;
    // Set first so that timers, signals and coroutines that check it do nothing from here on.
    m_closed = true;
    m_lifecycle.reset();
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    if (m_busyRaised)
        Screensaver::instance()->lowerBusy();
    CrashGuard::mark(QStringLiteral("closing"));
    // After a hand-over the channel is still playing in the mini player, so it stays recorded as
    // open.
    if (live() && !m_handedOver && m_settings)
        m_settings->set(QStringLiteral("lastLiveOpen"), false, false);
    // The position is read from the engine, so this has to come before dispose() below.
    savePosition(true);
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    m_live->stop();
    m_skips->stop();
    for (QTimer *timer : {&m_hideTimer, &m_saveTimer, &m_statsTimer, &m_flashTimer, &m_stallTimer, &m_tickTimer})
        timer->stop();
    // When the mini player or the watch page goes on using the engine, both the engine and the
    // display's wake state are left alone.
    if (!m_handedOver && !m_params.fromWatchPage) {
        KeepAwake::setOn(false);
        if (m_player)
            m_player->dispose();
    }
    CrashGuard::end();
}

// ---- overlay, buttons and keys ----

int PlayerScreen::seekStep() const
{
    return m_settings ? m_settings->seekSecs() : 10;
}

// Steps other than 5 and 30 take the icon for 10: a step of 15 gives forward_10, while the
// button's label still says 15.
QString PlayerScreen::seekIcon(int seconds, bool forward)
{
    const int shown = (seconds == 5 || seconds == 30) ? seconds : 10;
    return (forward ? QStringLiteral("forward_") : QStringLiteral("replay_")) + QString::number(shown);
}

// Builds the list from the present state at each call and caches nothing. Channel buttons depend
// on a queue, live ones on the kind of the current item, so a single live channel gets the live
// buttons without the previous and next ones.
QVariantList PlayerScreen::buttons() const
{
    const int step = seekStep();
    QVariantList list;
    const bool queue = m_params.queue.has_value();
    if (queue)
        list << button(QStringLiteral("prevChannel"), brintle::tr(QStringLiteral("Previous channel")),
                       QStringLiteral("skip_previous"));
    list << button(QStringLiteral("back"), QStringLiteral("Back %1s").arg(step), seekIcon(step, false));
    list << button(QStringLiteral("play"), brintle::tr(QStringLiteral("Play / pause")),
                   m_playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    list << button(QStringLiteral("forward"), QStringLiteral("Forward %1s").arg(step), seekIcon(step, true));
    if (live() && m_live->behindLive())
        list << button(QStringLiteral("backToLive"),
                       QStringLiteral("Back to live (") + fmt(m_live->behind()) + QStringLiteral(" behind)"),
                       QStringLiteral("sensors"), true);
    // live() is true only with a current item, which makes the dereference valid.
    if (live() && m_app && m_app->canCatchUp(*current()))
        list << button(QStringLiteral("catchUp"), brintle::tr(QStringLiteral("Catch-up")), QStringLiteral("history"));
    if (queue) {
        list << button(QStringLiteral("nextChannel"), brintle::tr(QStringLiteral("Next channel")),
                       QStringLiteral("skip_next"));
        list << button(QStringLiteral("lastChannel"), brintle::tr(QStringLiteral("Last channel")),
                       QStringLiteral("swap_horiz"));
    }
    if (queue && m_params.queue->size() > 1)
        list << button(QStringLiteral("channels"), brintle::tr(QStringLiteral("Channels")),
                       QStringLiteral("format_list_numbered"));
    list << m_sheets->favButton();
    if (live())
        list << button(QStringLiteral("channelOptions"), QStringLiteral("Channel options (Menu)"),
                       QStringLiteral("tune"));
    if (m_skips->hint())
        list << button(QStringLiteral("skip"), m_skips->hintLabel(), QStringLiteral("skip_next"), true);
    list << m_sheets->chapterButton();
    if (!live()) {
        const int skip = m_settings ? m_settings->skipSecs() : 85;
        list << button(QStringLiteral("skipAhead"), QStringLiteral("Skip ahead (+%1s)").arg(skip),
                       QStringLiteral("fast_forward"));
    }
    list << m_sheets->choiceButtons();
    if (!m_params.fromWatchPage)
        list << button(QStringLiteral("mini"), QStringLiteral("Mini player (P)"), QStringLiteral("picture_in_picture"));
    list << button(QStringLiteral("cast"), QStringLiteral("Cast to TV (experimental)"), QStringLiteral("cast"));
    if (m_pipAvailable)
        list << button(QStringLiteral("pip"), QStringLiteral("Picture-in-picture (system)"),
                       QStringLiteral("picture_in_picture_alt"));
    list << button(QStringLiteral("stats"), brintle::tr(QStringLiteral("Stats")), QStringLiteral("analytics"), m_stats);
    return list;
}

// Restarts the hide countdown before acting, so using the buttons keeps the controls up. Ids not
// listed here, such as those of the favourite, chapter and choice buttons, go to the sheets.
void PlayerScreen::press(const QString &id)
{
    scheduleHide();
    if (id == QLatin1String("back"))
        stepBy(-seekStep());
    else if (id == QLatin1String("play"))
        playOrPause();
    else if (id == QLatin1String("forward"))
        stepBy(seekStep());
    else if (id == QLatin1String("skipAhead"))
        seekBy(m_settings ? m_settings->skipSecs() : 85);
    else if (id == QLatin1String("mini"))
        minimize();
    else if (id == QLatin1String("cast"))
        detach(cast(), QStringLiteral("player cast"));
    else if (id == QLatin1String("pip"))
        detach(askPip(), QStringLiteral("player pip"));
    else if (id == QLatin1String("stats"))
        toggleStats();
    else if (id == QLatin1String("prevChannel"))
        m_live->zapBy(-1);
    else if (id == QLatin1String("nextChannel"))
        m_live->zapBy(1);
    else if (id == QLatin1String("lastChannel"))
        m_live->goLast();
    else if (id == QLatin1String("channels"))
        m_live->pickChannel();
    else if (id == QLatin1String("backToLive"))
        m_live->goLive();
    else if (id == QLatin1String("catchUp"))
        m_live->pickCatchUp();
    else if (id == QLatin1String("channelOptions"))
        m_live->channelMenu();
    else if (id == QLatin1String("skip"))
        m_skips->doSkip();
    else
        m_sheets->press(id);
}

// The live calls take a distance without a sign: -10 becomes rewindLive(10).
void PlayerScreen::stepBy(int seconds)
{
    // A live channel moves within the engine's back buffer.
    if (live() && seconds < 0)
        m_live->rewindLive(-seconds);
    else if (live())
        m_live->forwardLive(seconds);
    else
        seekBy(seconds);
}

void PlayerScreen::playOrPause()
{
    if (m_player)
        m_player->playOrPause();
}

// The slider works in milliseconds and the engine in seconds: 61500.4 is rounded to 61500 and sent
// as 61.5. The gap between seeks in seekBy() does not apply here.
void PlayerScreen::slideTo(double ms)
{
    scheduleHide();
    if (m_player)
        m_player->seek(static_cast<double>(qRound64(ms)) / 1000.0);
}

void PlayerScreen::seekBy(double seconds)
{
    const qint64 at = now();
    // A step that comes too soon is dropped, not queued, and leaves m_lastSeek as it was. With a
    // gap of 200 ms, steps at 0, 150 and 200 ms run the first and the third, so a held key seeks
    // at a steady pace.
    if (m_lastSeek && at - *m_lastSeek < timings().seekGap.count())
        return;
    m_lastSeek = at;
    if (!m_player)
        return;
    const double from = m_player->position();
    // A long step may be a skip over the intro, which the intro memory learns from.
    if (seconds >= 20)
        learnSkip(from, from + seconds);
    // Stepping back 10 s from 4 s lands on 0. No upper limit is set here, so a step past the end
    // goes to the engine as it is.
    m_player->seek(std::max(0.0, from + seconds));
}

// Restarts the countdown from zero. A setting of 0 or less starts no timer, and the controls then
// stay until something hides them.
void PlayerScreen::scheduleHide()
{
    m_hideTimer.stop();
    const int secs = m_settings ? m_settings->controlsHideSecs() : 5;
    if (secs > 0)
        m_hideTimer.start(timings().secondUnit * secs);
}

void PlayerScreen::hideControls()
{
    m_hideTimer.stop();
    if (!m_controlsVisible)
        return;
    m_controlsVisible = false;
    Q_EMIT controlsVisibleChanged();
    Q_EMIT changed();
}

// When the controls are already up, this just extends their time.
void PlayerScreen::showControls()
{
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        Q_EMIT controlsVisibleChanged();
        Q_EMIT changed();
    }
    scheduleHide();
}

// The first press hides the controls and the next one leaves. Leaving is only requested here, and
// nothing is closed.
void PlayerScreen::back()
{
    if (m_controlsVisible) {
        hideControls();
        return;
    }
    Q_EMIT leaveRequested();
}

void PlayerScreen::tapPicture()
{
    if (m_controlsVisible)
        hideControls();
    else
        showControls();
}

// The timer is stopped and started again so that a new text gets its full time, even if an older
// one was about to vanish.
void PlayerScreen::flash(const QString &text)
{
    m_flashTimer.stop();
    m_toast = text;
    Q_EMIT changed();
    m_flashTimer.start(timings().notice);
}

void PlayerScreen::toggleStats()
{
    m_stats = !m_stats;
    m_statsTimer.stop();
    if (m_stats)
        m_statsTimer.start(timings().stats);
    Q_EMIT changed();
    // Sent on both switches: turning on shows the text without waiting for the first tick, and
    // turning off lets the reader get the empty text.
    Q_EMIT statsTextChanged();
}

QString PlayerScreen::statsText() const
{
    if (!m_stats || !m_player)
        return {};
    auto size = [](int value) { return value > 0 ? QString::number(value) : QStringLiteral("?"); };
    // Whole rates get one decimal and others two: 2 shows as 2.0 and 1.25 as 1.25.
    const QString rate = QString::number(m_rate, 'f', m_rate == std::floor(m_rate) ? 1 : 2);
    using std::chrono::milliseconds;
    return QStringList{
        QStringLiteral("Video   ") + size(m_player->videoWidth()) + QLatin1Char('x') + size(m_player->videoHeight()),
        QStringLiteral("Buffer  %1s (target %2s)")
            .arg(qRound64(m_player->bufferedSeconds()))
            .arg(m_settings ? m_settings->bufferSecs() : 0),
        QStringLiteral("Decoder ") + (m_settings ? m_settings->decoder() : QString()),
        QStringLiteral("Speed   ") + rate + QLatin1Char('x'),
        QStringLiteral("Pos     ") + fmt(milliseconds(qRound64(m_player->position() * 1000))) + QStringLiteral(" / ")
            + fmt(milliseconds(qRound64(m_player->duration() * 1000))),
    }
        .join(QLatin1Char('\n'));
}

QString PlayerScreen::positionText() const
{
    return fmt(std::chrono::milliseconds(qRound64(m_position * 1000)));
}

QString PlayerScreen::durationText() const
{
    return fmt(std::chrono::milliseconds(qRound64(m_duration * 1000)));
}

// Drops the part below a second and treats negative times as zero. 65999 ms gives 01:05, and
// 3725000 ms gives 1:02:05, where minutes are taken modulo 60 and hours get no leading zero.
QString PlayerScreen::fmt(std::chrono::milliseconds duration)
{
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = total / 3600;
    const QString mmss = QStringLiteral("%1:%2")
                             .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + mmss : mmss;
}

// Returns true when the key is used up. Keys with a fixed meaning come first, then those the live
// part takes, then the skip key. What is left goes to the buttons while the controls are visible,
// and acts on the player while they are hidden.
bool PlayerScreen::handleKey(int key, bool repeat, const QString &text)
{
    // Arrow and track keys may repeat while held, so that seeking and zapping go on.
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const bool track = key == Qt::Key_MediaNext || key == Qt::Key_MediaPrevious;
    if (repeat && !arrow && !track)
        return true; // a held key acts once
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
        back();
        return true;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
        playOrPause();
        return true;
    case Qt::Key_MediaNext:
        if (live())
            m_live->zapBy(1);
        else
            seekBy(30);
        return true;
    case Qt::Key_MediaPrevious:
        if (live())
            m_live->zapBy(-1);
        else
            seekBy(-30);
        return true;
    case Qt::Key_F:
    case Qt::Key_Yellow:
        m_sheets->toggleFav();
        return true;
    case Qt::Key_P:
    case Qt::Key_M:
        minimize();
        return true;
    case Qt::Key_O:
    case Qt::Key_Menu:
    case Qt::Key_Info:
    case Qt::Key_Blue:
        // Outside live the key is not used up here and goes through the later steps.
        if (!live())
            break;
        m_live->channelMenu();
        return true;
    default:
        break;
    }
    // Asked before the visibility check, so these keys work with the controls up as well.
    if (m_live->takeKey(key, text))
        return true;
    if (key == Qt::Key_S && m_skips->hint()) {
        m_skips->doSkip();
        return true;
    }
    if (m_controlsVisible) {
        scheduleHide();
        return false; // the focused button and the focus movement take it
    }
    switch (key) {
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Space:
        // The up-next card's focused button takes them.
        if (m_skips->upNextShown())
            return false;
        // While a skip is on offer, the confirm keys accept it and do not pause.
        if (m_skips->hint()) {
            m_skips->doSkip();
            return true;
        }
        playOrPause();
        showControls();
        return true;
    case Qt::Key_Left:
        stepBy(-seekStep());
        return true;
    case Qt::Key_Right:
        stepBy(seekStep());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_params.queue)
            m_live->zapBy(key == Qt::Key_Up ? 1 : -1);
        else
            showControls();
        return true;
    default:
        return false;
    }
}

// Wraps each plain text in the map form that the other overload takes. Rows keep their order, so
// the returned index fits the caller's list.
QCoro::Task<std::optional<int>> PlayerScreen::sheet(QString title, QStringList rows, int checked)
{
    QVariantList maps;
    for (const QString &row : std::as_const(rows))
        maps.append(QVariantMap{{QStringLiteral("title"), row}});
    co_return co_await sheet(std::move(title), std::move(maps), checked);
}

// Not a coroutine itself: the arguments move straight into the request and the task of openSheet()
// is passed on.
QCoro::Task<std::optional<int>> PlayerScreen::sheet(QString title, QVariantList rows, int checked)
{
    return m_sheets->openSheet({std::move(title), std::move(rows), checked});
}

QCoro::Task<> PlayerScreen::cast()
{
    // In a queue this is the copy now in use, which may differ from the channel's own entry. The
    // address given at opening serves only when there is no item.
    const MediaItemPtr item = m_params.queue ? sourceOf(m_index) : m_vod;
    const QString url = item ? item->url.value_or(QString()) : m_params.url;
    if (url.isEmpty()) {
        flash(brintle::tr(QStringLiteral("Nothing to cast yet")));
        co_return;
    }
    if (m_sheetOpen || !m_view)
        co_return;
    QPointer<PlayerScreen> self(this);
    // While this is set, the key filter lets keys through to the sheet, the hide timer does
    // nothing and a second cast sheet cannot open. It has to be cleared once the sheet is done.
    m_sheetOpen = true;
    m_hideTimer.stop();
    Q_EMIT changed();
    // Runs while the sheet is still open, possibly after the screen is gone, so it holds a guarded
    // pointer and not this.
    auto started = [self](CastSheetModel &sheet) {
        if (!self)
            return;
        if (self->m_player)
            self->m_player->pause();
        self->flash(brintle::tr(QStringLiteral("Casting. Playing here is paused.")));
        if (!self->m_closed)
            sheet.close();
    };
    co_await showCastSheet(m_view, live(), std::move(started), item ? item->poster.value_or(QString()) : QString(),
                           title(), url);
    if (!self)
        co_return;
    m_sheetOpen = false;
    Q_EMIT changed();
    scheduleHide();
}

} // namespace brintle
