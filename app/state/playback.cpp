/*
 * Builds playback sessions around engines from the injected factory and keeps the book of those
 * still running. `start` and `playInMini` both end in `create`, which lists the session and then
 * lets it hold its first view. View changes and endings come back through `viewMoved` and
 * `sessionEnded`, where the mini player's slot, the keep-awake switch and the session list are
 * brought into line. Preview engines have no session: they sit in a list of their own until
 * released or until the destructor disposes them.
 */
#include "state/playback.h"

#include "engine/plugins/wake_lock.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "services/playback/mpv_render_slot.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace brintle {

namespace {

bool hasAddress(const MediaItem &item)
{
    return item.url && !item.url->isEmpty();
}

} // namespace

qint64 PlaybackClocks::steady() const
{
    if (steadyMs)
        return steadyMs();
    // One timer is shared by all instances and starts at the first fallback call, so readings
    // begin near 0 and only differences between them mean something.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

qint64 PlaybackClocks::wall() const
{
    return wallMs ? wallMs() : QDateTime::currentMSecsSinceEpoch();
}

Playback::Playback(EngineFactory engines, SettingsState *settings, AppState *app, PlaybackOptions options,
                   QObject *parent)
    : QObject(parent), m_engines(std::move(engines)), m_settings(settings), m_app(app), m_options(std::move(options))
{}

Playback::~Playback()
{
    // The slot is emptied before any session ends, so a listener that reads `mini()` on the signal
    // gets null and not a session about to go.
    if (m_mini) {
        m_mini = nullptr;
        Q_EMIT miniChanged();
    }
    for (const QPointer<PlaybackSession> &session : std::as_const(m_sessions)) {
        if (session)
            session->end();
    }
    // Engines still on loan are disposed here; a borrower's shared pointer may keep the object
    // itself alive longer.
    for (const std::shared_ptr<MpvEngine> &engine : std::as_const(m_previews))
        engine->dispose();
}

SettingsState *Playback::settings() const
{
    return m_settings;
}

AppState *Playback::app() const
{
    return m_app;
}

std::shared_ptr<MpvEngine> Playback::makeEngine(const MpvEngineConfig &config)
{
    // An empty factory gives null. `start` passes that on and the session's open reports it as an
    // error; `playInMini` turns it into its own failure.
    return m_engines ? m_engines(config) : nullptr;
}

PlaybackSession *Playback::create(SessionStart start, std::shared_ptr<MpvEngine> engine)
{
    // Read first because `start` is moved into the session on the next line.
    const PlaybackView view = start.view;
    auto *session = new PlaybackSession(*this, ++m_lastId, std::move(start), std::move(engine));
    m_sessions.append(session);
    session->hold(view);
    return session;
}

PlaybackSession *Playback::start(SessionStart start)
{
    // The configuration is read before the engine is made.
    std::shared_ptr<MpvEngine> engine = makeEngine(sessionEngineConfig(m_settings, start.view));
    PlaybackSession *session = create(std::move(start), std::move(engine));
    keepAwake(true);
    // One stream plays at a time: a fresh open ends the mini player's, right after this set-up
    // and ahead of the session's own open. That close lets the display sleep, so the display is
    // kept awake again once it is done.
    if (mini() && mini() != session) {
        // With `this` as context the call is dropped if the owner goes first. The QPointer covers
        // a session deleted in the meantime, and an ended one must not switch the display lock
        // back on.
        QTimer::singleShot(0, this, [this, started = QPointer<PlaybackSession>(session)] {
            closeMini();
            if (started && !started->ended() && started->view() != PlaybackView::mini)
                keepAwake(true);
        });
    }
    // Runs on after this returns, so the caller gets a session that may not have a picture yet;
    // `open` catches failures itself.
    detach(session->open(), QStringLiteral("playback start"));
    return session;
}

std::optional<MediaList> Playback::channelQueue(const MediaItem &item, const MediaList &channels)
{
    MediaList queue;
    bool holdsItem = false;
    const QString key = item.key();
    for (const MediaItemPtr &channel : channels) {
        if (!channel || channel->kind != MediaKind::live || !hasAddress(*channel))
            continue;
        // Compared by key, so the item may be a different object from the one in the list.
        holdsItem = holdsItem || channel->key() == key;
        queue.push_back(channel);
    }
    // Channels A, B without an address, and C give the queue A, C for item A, but none for item B,
    // which was filtered out.
    if (queue.size() < 2 || !holdsItem)
        return std::nullopt;
    return queue;
}

QCoro::Task<bool> Playback::playInMini(MediaItemPtr item, MediaList channels)
{
    if (!item || !hasAddress(*item))
        co_return false;
    SettingsState *settings = m_settings;
    if (!settings)
        co_return false;
    std::optional<MediaList> queue = channelQueue(*item, channels);
    // Read before the first engine call: the settings or this owner may be gone by its answer.
    const MpvEngineConfig config = sessionEngineConfig(settings, PlaybackView::mini);
    // `true` plans for a live stream, and no choices from an earlier view are handed in.
    const OpenPlan plan = planOpen(*settings, PlaybackView::mini, true, std::nullopt);
    QPointer<Playback> self(this);

    std::shared_ptr<MpvEngine> player;
    bool started = false;
    try {
        // The engine stays a local until everything has succeeded, so a failure leaves the
        // sessions and the mini slot untouched.
        player = makeEngine(config);
        if (!player)
            throw std::runtime_error("The video engine could not be started.");
        co_await applyBuffer(player.get(), plan.bufferSecs);
        co_await allowRewind(player.get(), plan.rewindMiB);
        co_await applyPlaybackPrefs(player.get(), plan.audioLang, plan.subLang, plan.subsOn, plan.userAgent);
        co_await applyFastStart(player.get(), plan.fastStart);
        // The window that draws the picture comes after the open; until then libmpv would fail
        // the video output and, before the audio is up, end the stream. The window's first render
        // context switches video on.
        if (const auto slot = player->renderSlot(); slot && !slot->hasContext())
            co_await player->setProperty(QStringLiteral("vid"), QStringLiteral("no"));
        co_await player->open(*item->url, item->hdr);
        co_await player->play();
        started = true;
    } catch (const std::exception &) {
        // The caller shows its own notice; a partly made engine goes.
    }
    // No session owns the engine yet, so it has to be disposed here, also when only this owner
    // went away during an await.
    if (!started || !self) {
        if (player)
            player->dispose();
        co_return false;
    }
    SessionStart start;
    start.view = PlaybackView::mini;
    start.item = std::move(item);
    start.queue = std::move(queue);
    // `create` and not `start`: the file is already open and playing, and the session's own open
    // would load it a second time.
    create(std::move(start), std::move(player));
    co_return true;
}

PlaybackSession *Playback::session(int id) const
{
    for (const QPointer<PlaybackSession> &session : m_sessions) {
        if (session && session->id() == id && !session->ended())
            return session;
    }
    return nullptr;
}

QList<PlaybackSession *> Playback::sessions() const
{
    QList<PlaybackSession *> out;
    for (const QPointer<PlaybackSession> &session : m_sessions) {
        if (session && !session->ended())
            out.append(session);
    }
    return out;
}

PlaybackSession *Playback::mini() const
{
    return m_mini && !m_mini->ended() ? m_mini.data() : nullptr;
}

MpvEngine *Playback::miniEngine() const
{
    PlaybackSession *session = mini();
    return session ? session->engine() : nullptr;
}

void Playback::closeMini()
{
    if (PlaybackSession *session = mini()) {
        // Saved before the release, which may let go of the session's last view and end it.
        session->savePosition();
        session->release(PlaybackView::mini);
    }
}

void Playback::viewMoved(PlaybackSession *session, PlaybackView before)
{
    const PlaybackView now = session->view();
    if (now == PlaybackView::mini && m_mini != session) {
        // One mini player: the session it showed before goes.
        const QPointer<PlaybackSession> replaced = m_mini;
        // Set before the old session is released: `sessionEnded` then no longer sees that one as
        // the mini session, so it neither clears the slot nor emits a second signal.
        m_mini = session;
        if (replaced && !replaced->ended()) {
            // The display stays awake for the session that takes its place.
            m_replacing = true;
            replaced->savePosition();
            replaced->release(PlaybackView::mini);
            m_replacing = false;
        }
        keepAwake(true);
        Q_EMIT miniChanged();
    } else if (before == PlaybackView::mini && now != PlaybackView::mini && m_mini == session) {
        m_mini = nullptr;
        Q_EMIT miniChanged();
    }
}

void Playback::sessionEnded(PlaybackSession *session)
{
    const bool wasMini = m_mini == session;
    session->end();
    m_sessions.removeAll(session);
    if (!m_replacing)
        keepAwake(false);
    if (wasMini) {
        m_mini = nullptr;
        Q_EMIT miniChanged();
    }
    // The call can come from inside the session, so it is deleted from the event loop and not
    // under its own running function.
    session->deleteLater();
}

std::shared_ptr<MpvEngine> Playback::borrowPreview()
{
    std::shared_ptr<MpvEngine> engine = makeEngine(previewEngineConfig());
    // The list shares ownership, so the engine lives until `releasePreview` even if the tile drops
    // its pointer.
    if (engine)
        m_previews.append(engine);
    return engine;
}

void Playback::releasePreview(const std::shared_ptr<MpvEngine> &engine)
{
    if (!engine)
        return;
    m_previews.removeAll(engine);
    engine->dispose();
}

void Playback::keepAwake(bool on)
{
    if (m_options.wakeLock)
        m_options.wakeLock->setAwake(on);
}

bool Playback::awake() const
{
    return m_options.wakeLock && m_options.wakeLock->awake();
}

MediaList Playback::alternatesFor(const MediaItem &channel) const
{
    // An injected lookup wins over the app's. With neither the list is empty, and failover finds
    // nothing to try.
    if (m_options.alternates)
        return m_options.alternates(channel);
    return m_app ? m_app->views().alternatesFor(channel) : MediaList{};
}

} // namespace brintle
