/*
 * Runs one engine for a watch page from opening to disposal. open() stores the parameters, creates
 * the engine, connects its signals and starts a coroutine that applies buffer and language
 * settings before it opens the stream. From then on signals and timers update the page's fields
 * and announce them to the view through changed() or positionChanged(). Two flags gate this work:
 * m_closed, set for good by close(), and m_handedOff, which holds while the full-screen player has
 * the engine. Code that resumes after a wait has to check again, since the page may have been
 * closed or destroyed meanwhile.
 */
#include "screens/watch_screen.h"

#include "provided_states.h"
#include "screens/watch_screen_parts.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/app_lifecycle.h"
#include "widgets/keep_awake.h"
#include "widgets/mini_player.h"
#include "widgets/screensaver.h"

#include <QCoro/QCoroFuture>
#include <QQuickWindow>

#include <cmath>

namespace brintle {

namespace {

const QString kAutoTrackId = QStringLiteral("auto");

MpvEngineFactory &engineFactory()
{
    static MpvEngineFactory factory;
    return factory;
}

// Entries that hold no item are dropped, and a list with none left becomes nullopt. Parameters
// built from a route thus never carry an empty channel list, and channelList() falls back to the
// single item.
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

} // namespace

WatchTimings &watchTimings()
{
    static WatchTimings value;
    return value;
}

QString watchRedacted(const QString &text)
{
    return redactUrls(redactSecrets(text));
}

void afterFrame(QObject *context, QQuickItem *view, const std::function<void()> &run)
{
    // Once, on the first of: the window's next frame, or a short wait when no frame comes
    // (no window, a hidden one).
    auto once = std::make_shared<std::function<void()>>(run);
    auto fire = [once] {
        // The frame and the fallback timer share one function object. Whichever comes first swaps
        // it for null, so the second finds nothing to run.
        if (auto pending = std::exchange(*once, nullptr))
            pending();
    };
    QQuickWindow *window = view ? view->window() : nullptr;
    if (window && window->isExposed()) {
        // With context as the receiver, neither trigger runs once that object is gone. update()
        // asks for a frame, since an idle window may not swap one by itself.
        QObject::connect(window, &QQuickWindow::frameSwapped, context, fire, Qt::SingleShotConnection);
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
    for (QTimer *timer : {&m_zapTimer, &m_stallTimer, &m_toastTimer})
        timer->setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { savePosition(); });
    connect(&m_tickTimer, &QTimer::timeout, this, &WatchScreen::tick);
    connect(&m_upNextTimer, &QTimer::timeout, this, &WatchScreen::countDown);
    connect(&m_stallTimer, &QTimer::timeout, this, &WatchScreen::onStall);
    connect(&m_zapTimer, &QTimer::timeout, this, [this] {
        const std::optional<int> pending = m_zap.take();
        // Stepping forward and back again ends on the playing channel, from index 4 to 5 to 4 for
        // example, and then nothing is tuned.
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

void WatchScreen::setTimingsForTesting(const WatchTimings &timings)
{
    watchTimings() = timings;
}

void WatchScreen::setEngineFactoryForTesting(MpvEngineFactory factory)
{
    engineFactory() = std::move(factory);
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

const MediaList &WatchScreen::channelList() const
{
    return m_params.channels ? *m_params.channels : m_single;
}

int WatchScreen::index() const
{
    return m_cur ? m_indexOf.value(m_cur->key(), 0) : 0;
}

void WatchScreen::open(WatchParams params, SettingsState *settings, AppState *app)
{
    if (m_opened || !params.item)
        return;
    m_opened = true;
    m_params = std::move(params);
    m_settings = settings ? settings : ProvidedStates::settings();
    m_app = app ? app : ProvidedStates::app();
    m_cur = m_params.item;
    m_single = {m_params.item};
    const MediaList &channels = channelList();
    m_indexOf.reserve(static_cast<qsizetype>(channels.size()));
    // When two channels share a key the later insert wins: the same key at places 0 and 3 gives 3.
    // index() answers 0 for a key that is not here.
    for (qsizetype i = 0; i < static_cast<qsizetype>(channels.size()); ++i)
        m_indexOf.insert(channels[static_cast<size_t>(i)]->key(), static_cast<int>(i));

    Screensaver::instance()->raiseBusy();
    m_busyRaised = true;
    // One engine plays at a time: the mini player's ends right after this set-up. Its close lets
    // the display sleep, so the page asks again once that close is done.
    if (MiniPlayer::instance()->active()) {
        // The timer's context is the mini player, not this page, so the mini player is closed even
        // if the page is destroyed first. The QPointer guards only the second step.
        QTimer::singleShot(0, MiniPlayer::instance(), [self = QPointer<WatchScreen>(this)] {
            MiniPlayer::instance()->close();
            if (self)
                self->keepAwake();
        });
    }
    afterFrame(this, m_view, [this] {
        if (m_closed || !m_cur)
            return;
        if (m_app)
            m_app->markWatched(m_cur);
        if (live())
            onTuned();
    });
    // The window is taken from the view as it is now, so setView() has to come before open(); a
    // view set later is not picked up here.
    m_lifecycle = std::make_unique<AppLifecycle>(m_view ? m_view->window() : nullptr);
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &WatchScreen::onLifecycle);
    KeepAwake::setOn(true);

    const bool tv = m_settings && m_settings->isTv();
    MpvEngineConfig config;
    config.logLevel = QStringLiteral("warn");
    // 16 MiB on a TV, 32 MiB elsewhere or without settings. Below, only the value "software" turns
    // hardware decoding off; without settings it stays on.
    config.bufferBytes = tv ? qint64(16777216) : qint64(33554432);
    config.hardwareDecoding = !m_settings || m_settings->decoder() != QLatin1String("software");
    m_player = makeEngine(engineFactory(), config);
    Q_EMIT engineChanged();
    subscribe();

    m_saveTimer.start(watchTimings().save);
    bindControls();
    detach(start(), QStringLiteral("watch start"));
    if (live())
        m_tickTimer.start(watchTimings().tick);
}

void WatchScreen::keepAwake()
{
    if (m_opened && !m_closed)
        KeepAwake::setOn(true);
}

// m_borrower is a QPointer and turns null by itself when the full player's model is destroyed. On
// the first show nothing has been lent, so only the keep-awake request runs.
void WatchScreen::activated()
{
    // Back from the full player: its page is gone once it has closed, and only then is the
    // engine the page's again (its close clears "lastLiveOpen").
    if (m_handedOff && !m_borrower)
        takeBack();
    keepAwake();
}

void WatchScreen::subscribe()
{
    MpvEngine *player = m_player.get();
    if (!player)
        return;
    // Wraps the simple signals: a change is dropped while the engine is lent or the page closed,
    // so these fields then keep their last values. Handlers connected by name below do their own
    // checks.
    auto set = [this](auto apply) {
        if (!acting())
            return;
        apply();
        Q_EMIT changed();
    };
    m_subs << connect(player, &MpvEngine::pausedChanged, this,
                      [set, this, player] { set([&] { m_playing = !player->paused(); }); });
    m_subs << connect(player, &MpvEngine::bufferingChanged, this,
                      [set, this, player] { set([&] { m_buffering = player->buffering(); }); });
    m_subs << connect(player, &MpvEngine::durationChanged, this,
                      [set, this, player] { set([&] { m_dur = player->duration(); }); });
    m_subs << connect(player, &MpvEngine::positionChanged, this, &WatchScreen::onPosition);
    m_subs << connect(player, &MpvEngine::volumeChanged, this,
                      [set, this, player] { set([&] { m_volume = player->volume(); }); });
    m_subs << connect(player, &MpvEngine::tracksChanged, this, &WatchScreen::onTracks);
    m_subs << connect(player, &MpvEngine::endFile, this, &WatchScreen::onEngineError);
    m_subs << connect(player, &MpvEngine::eofReachedChanged, this, &WatchScreen::onCompleted);
}

QCoro::Task<> WatchScreen::start()
{
    // Exceptions from startOwn() end here as the page's error. The page may be destroyed while
    // that coroutine waits, so self is checked before fail() touches a member.
    QPointer<WatchScreen> self(this);
    try {
        co_await startOwn();
    } catch (const std::exception &failure) {
        if (self)
            fail(QStringLiteral("exception "), QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<> WatchScreen::startOwn()
{
    QPointer<WatchScreen> self(this);
    // This copy of the shared pointer keeps the engine object alive through the waits below, even
    // if the page is destroyed.
    const std::shared_ptr<MpvEngine> player = m_player;
    if (!player)
        throw std::runtime_error("The video engine could not be started.");
    SettingsState *settings = m_settings;
    if (!settings)
        throw std::runtime_error("The player has no settings.");
    const bool isLive = live();
    const bool tv = settings->isTv();
    const PlayChoices choices = m_params.choices.value_or(PlayChoices{});
    const QString audio = choices.audioLang.value_or(settings->audioLang());
    const QString subs = choices.subLang.value_or(settings->subLang());
    const bool subsOn = choices.subsOn.value_or(settings->subsOn());
    const QString agent = settings->userAgent();
    const double speed = choices.speed.value_or(settings->speed());
    // Read before the first engine call: the page and its settings may be gone by its answer.
    const int bufferSecs = settings->bufferSecs();
    const bool fastStart = settings->fastStart();

    co_await applyBuffer(player.get(), bufferSecs);
    if (isLive) {
        co_await allowRewind(player.get(), tv ? 24 : 48);
        co_await applyFastStart(player.get(), fastStart);
    }
    co_await applyPlaybackPrefs(player.get(), audio, subs, subsOn, agent);
    // self comes first: when the page is gone, reading m_closed would touch freed memory. The
    // engine calls above use only locals; what follows reads members, so it needs this check.
    if (!self || m_closed)
        co_return;
    const MediaItemPtr stream = isLive ? m_copyInUse.value(m_cur->key(), m_cur) : m_cur;
    const QString url = stream->url.value_or(QString());
    const std::optional<HeaderList> headers = stream->hdr;
    // The engine is given seconds: a start of 90500 ms becomes 90.5. A live stream ignores the
    // start and gets 0.0.
    const double from = !isLive && m_params.at ? static_cast<double>(m_params.at->count()) / 1000.0 : 0.0;
    co_await player->open(url, headers, from);
    co_await player->play();
    if (!self || m_closed)
        co_return;
    if (isLive)
        armStall();
    if (!isLive && speed != 1.0)
        co_await player->setRate(speed);
}

void WatchScreen::fail(const QString &prefix, const QString &text)
{
    const QString shown = watchRedacted(text);
    // Logged before the check, so a failure is recorded even when the page is closed or the engine
    // lent; only the banner is withheld.
    CrashGuard::log(prefix + shown);
    if (!acting())
        return;
    m_error = shown;
    Q_EMIT changed();
}

void WatchScreen::onEngineError(const QString &reason, const QString &text)
{
    if (reason != QLatin1String("error") || m_closed)
        return;
    // The engine's log lines that tell what went wrong (the HTTP status) come after its event.
    QTimer::singleShot(0, this, [this, text] {
        if (m_closed)
            return;
        QStringList lines{text};
        if (m_player) {
            const QStringList recent = m_player->recentLog();
            // At most the last three lines: of 10 the cut starts at 7, and with 2 the negative
            // result becomes 0 and both are taken.
            lines.append(recent.mid(std::max<qsizetype>(0, recent.size() - 3)));
        }
        const QString shown = watchRedacted(lines.join(QLatin1Char('\n')));
        CrashGuard::log(QStringLiteral("error ") + shown);
        // failover() acts as well as answers, so it comes last and is not tried for a film or a
        // lent engine. When it finds another copy, no error is shown.
        if (live() && !m_handedOff && failover())
            return;
        if (!acting())
            return;
        m_error = shown;
        Q_EMIT changed();
    });
}

void WatchScreen::onPosition()
{
    if (m_closed || m_handedOff || !m_player)
        return;
    const double p = m_player->position();
    if (p > 0 && !m_started) {
        // The engine tells buffering only when it changes; the first picture settles it.
        m_started = true;
        m_stalled = false;
        m_buffering = m_player->buffering();
        Q_EMIT changed();
    }
    // Stores and announces the position once per whole second: going from 12.2 to 12.9 passes
    // silently, 13.0 is announced. A seek backwards into another second counts too. For a live
    // item m_pos is not moved here.
    if (!live() && std::floor(p) != std::floor(m_pos)) {
        m_pos = p;
        Q_EMIT positionChanged();
    }
    if (m_error && p > 0) {
        m_error.reset();
        Q_EMIT changed();
    }
}

void WatchScreen::onTracks()
{
    if (!acting() || !m_player)
        return;
    QList<VideoTrack> tracks;
    std::optional<VideoTrack> selected;
    const QString chosen = m_player->selectedVideoTrack();
    for (const EngineTrack &track : m_player->videoTracks()) {
        const VideoTrack video{track.id, track.width, track.height, track.bitrate};
        tracks.append(video);
        if (track.id == chosen && !track.type.isEmpty())
            selected = video;
    }
    m_qualities = qualityChoices(tracks);
    // While the engine chooses, the track it reports is its own pick, not the user's: the menu
    // checks "Auto" then.
    if (m_autoQuality && selected)
        selected = VideoTrack{kAutoTrackId, std::nullopt, std::nullopt, std::nullopt};
    m_videoTrack = selected;
    Q_EMIT changed();
}

void WatchScreen::onCompleted()
{
    // The signal tells a change of the flag, so its value is checked too: going back to false
    // offers nothing.
    if (m_player && m_player->eofReached() && !m_handedOff && !live() && !m_closed)
        offerNext();
}

void WatchScreen::close()
{
    if (!m_opened || m_closed)
        return;
    m_lifecycle.reset();
    if (m_busyRaised)
        Screensaver::instance()->lowerBusy();
    // Saved while the page still counts as open and its engine is not yet disposed. Setting
    // m_closed next makes callbacks that still arrive return early.
    savePosition(true);
    m_closed = true;
    // A lent engine lives on after this page closes, so without this cut its signals would go on
    // reaching the page for as long as the object exists.
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    for (QTimer *timer : {&m_saveTimer, &m_upNextTimer, &m_zapTimer, &m_stallTimer, &m_tickTimer, &m_toastTimer,
                          &m_hideTimer, &m_tapTimer})
        timer->stop();
    if (live() && m_settings)
        m_settings->set(QStringLiteral("lastLiveOpen"), false, false);
    KeepAwake::setOn(false);
    // A lent engine stays with the full-screen player; it goes when its last holder lets go.
    if (m_player && !m_handedOff)
        m_player->dispose();
}

} // namespace brintle
