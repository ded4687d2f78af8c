/*
 * Decides when a tile may play its live channel and runs the borrowed engine to match. Changes to
 * the item, view, settings or lifecycle refresh cached flags and end in sync(), which either stops
 * at once or starts a delay timer whose timeout runs the open() coroutine. open() borrows an
 * engine or reuses the one held, and stop() gives it back. m_player is therefore also the mark by
 * which a suspended open() notices that it was stopped meanwhile.
 */
#include "widgets/live_preview.h"

#include "services/diagnostics/detach.h"
#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "state/playback.h"
#include "state/settings_state.h"
#include "widgets/app_lifecycle.h"

#include <QCoro/QCoroFuture>
#include <QQuickWindow>

namespace brintle {

LivePreview::LivePreview(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { detach(open(), QStringLiteral("live preview open")); });
    // Until a view brings its window, the lifecycle is followed without one; followWindow()
    // replaces this object.
    m_lifecycle = std::make_unique<AppLifecycle>(nullptr);
    m_resumed = m_lifecycle->state() == LifecycleState::resumed;
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &LivePreview::onLifecycle);
}

LivePreview::~LivePreview()
{
    // The watches go before stop(), so none of them can lead back to sync() and start the timer
    // again during teardown.
    m_lifecycle.reset();
    for (const QMetaObject::Connection &watch : std::as_const(m_viewWatch))
        disconnect(watch);
    disconnect(m_settingsWatch);
    stop();
}

void LivePreview::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    // Must come before the assignment: stop() returns the engine through m_playback, which has to
    // be the one it was borrowed from.
    stop();
    m_playback = playback;
    Q_EMIT playbackChanged();
    readSurroundings();
}

int LivePreview::fadeMs() const
{
    const PlaybackTimings fallback;
    return static_cast<int>((m_playback ? m_playback->timings() : fallback).previewFade.count());
}

void LivePreview::componentComplete()
{
    m_complete = true;
    readSurroundings();
}

void LivePreview::setItem(const QVariant &item)
{
    setItem(item.value<MediaItemPtr>());
}

void LivePreview::setItem(MediaItemPtr item)
{
    if (item == m_item)
        return;
    // Items are compared by key, so a fresh object for the same channel is stored and announced
    // but playback goes on untouched. No item counts as an empty key.
    const QString before = m_item ? m_item->key() : QString();
    m_item = std::move(item);
    Q_EMIT itemChanged();
    if ((m_item ? m_item->key() : QString()) == before)
        return;
    // The engine may play the former channel on through the delay. Without this reset its next
    // position change would set playing again, under the new item.
    m_loaded = false;
    setPlaying(false);
    sync();
}

void LivePreview::setSound(bool sound)
{
    if (sound == m_sound)
        return;
    m_sound = sound;
    Q_EMIT soundChanged();
    if (m_player)
        m_player->setVolume(sound ? 100 : 0);
}

void LivePreview::setDelay(int ms)
{
    if (ms == m_delay)
        return;
    // A wait already running keeps its old length; the new one counts from the next start of the
    // timer.
    m_delay = ms;
    Q_EMIT delayChanged();
}

void LivePreview::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
    // Finds m_stack, which readSurroundings() needs to tell whether the tile's route is on top.
    watchView();
    readSurroundings();
}

void LivePreview::setSettings(SettingsState *settings)
{
    // Stays set even for null: Playback's settings are then no longer asked, and the preview
    // counts as enabled.
    m_settingsGiven = true;
    m_settings = settings;
    readSurroundings();
}

void LivePreview::watchView()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_viewWatch))
        disconnect(watch);
    m_viewWatch.clear();
    m_stack = nullptr;
    if (!m_view)
        return;
    auto changed = [this] { readSurroundings(); };
    m_viewWatch << connect(m_view, &QQuickItem::visibleChanged, this, changed);
    // A new parent can put the tile under another stack view, so the ancestors are walked again.
    m_viewWatch << connect(m_view, &QQuickItem::parentChanged, this, [this] {
        watchView();
        readSurroundings();
    });
    m_viewWatch << connect(m_view, &QQuickItem::windowChanged, this, &LivePreview::followWindow);
    if (m_view->window())
        followWindow(m_view->window());
    for (QQuickItem *up = m_view->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickStackView")) {
            m_stack = up;
            // QQuickStackView is private to Qt: its signal by name.
            m_viewWatch << connect(up, SIGNAL(currentItemChanged()), this, SLOT(readSurroundings()));
            break;
        }
    }
}

void LivePreview::followWindow(QQuickWindow *window)
{
    m_lifecycle = std::make_unique<AppLifecycle>(window);
    connect(m_lifecycle.get(), &AppLifecycle::changed, this, &LivePreview::onLifecycle);
    m_resumed = m_lifecycle->state() == LifecycleState::resumed;
}

void LivePreview::readSurroundings()
{
    bool visible = !m_view || m_view->isVisible();
    if (visible && m_view && m_stack) {
        // The route the tile is on must be the one on top.
        auto *current = m_stack->property("currentItem").value<QQuickItem *>();
        // For a chain tile, row, page, stack the result is true while the stack's current item is
        // the page. Once another page is pushed no ancestor matches, and the tile counts as hidden
        // even if isVisible() still says true.
        bool onTop = false;
        for (QQuickItem *up = m_view; up && up != m_stack; up = up->parentItem())
            onTop = onTop || up == current;
        visible = onTop;
    }
    SettingsState *settings = m_settingsGiven ? m_settings.data() : (m_playback ? m_playback->settings() : nullptr);
    // This slot runs on each change it subscribes to, so it connects only for a different settings
    // object or when no watch exists yet. Otherwise one change would run it several times.
    if (!m_settingsGiven && settings != m_settings) {
        m_settings = settings;
        disconnect(m_settingsWatch);
        if (settings)
            m_settingsWatch = connect(settings, &SettingsState::changed, this, &LivePreview::readSurroundings);
    } else if (m_settingsGiven && settings && !m_settingsWatch) {
        m_settingsWatch = connect(settings, &SettingsState::changed, this, &LivePreview::readSurroundings);
    }
    m_visible = visible;
    m_enabled = !settings || settings->livePreview();
    sync();
}

void LivePreview::onLifecycle(LifecycleState state)
{
    m_resumed = state == LifecycleState::resumed;
    sync();
}

bool LivePreview::wanted() const
{
    // m_failed is never cleared, so after one failed open this stays false for every later item
    // too.
    return engineReady() && m_playback && !m_failed && m_visible && m_enabled && m_resumed && m_item && m_item->url
        && !m_item->url->isEmpty() && m_item->kind == MediaKind::live;
}

void LivePreview::sync()
{
    if (!wanted()) {
        stop();
        return;
    }
    // A tile already playing its item does nothing.
    if (m_player && m_openKey == m_item->key())
        return;
    // Starting a running timer begins the wait anew. With a delay of 600 ms, channels focused at 0
    // and 400 ms lead to one open, at 1000 ms, for the second.
    m_timer.start(m_delay);
}

QCoro::Task<> LivePreview::open()
{
    // The detached coroutine can outlive the tile, so members may be touched after a co_await only
    // once self is checked.
    QPointer<LivePreview> self(this);
    if (!wanted())
        co_return;
    const MediaItemPtr item = m_item;
    // This copy keeps the engine object alive across the awaits even when stop() resets m_player.
    std::shared_ptr<MpvEngine> player = m_player;
    try {
        if (!player) {
            player = m_playback->borrowPreview();
            if (!player)
                throw std::runtime_error("The video engine could not be started.");
            // Set before the first co_await, so a stop() in between finds the engine and can give
            // it back.
            m_player = player;
            Q_EMIT engineChanged();
            co_await applyPreview(player.get());
            if (!self || m_player != player)
                co_return;
            MpvEngine *engine = player.get();
            // Only the channel opened last counts: the one before plays on until it is replaced.
            auto follow = [this, engine] { setPlaying(m_loaded && !engine->paused() && engine->position() > 0); };
            // Connected once per borrowed engine; a reused one still has these handlers, which
            // read m_loaded afresh each time.
            m_subs << connect(engine, &MpvEngine::fileLoaded, this, [this, follow] {
                m_loaded = true;
                follow();
            });
            m_subs << connect(engine, &MpvEngine::pausedChanged, this, follow);
            m_subs << connect(engine, &MpvEngine::positionChanged, this, follow);
            // An error leaves the engine held and m_failed unset, so the next channel can still
            // play.
            m_subs << connect(engine, &MpvEngine::endFile, this, [this](const QString &reason) {
                if (reason == QLatin1String("error"))
                    setPlaying(false);
            });
        }
        // Noted before the awaits, so a sync() during opening sees this channel as taken and does
        // not start the timer again.
        m_openKey = item->key();
        m_loaded = false;
        setPlaying(false);
        co_await player->setVolume(m_sound ? 100 : 0);
        co_await player->open(*item->url, item->hdr);
        co_await player->play();
        if (self)
            Q_EMIT stateChanged();
    } catch (const std::exception &) {
        // A stop while opening disposed the engine on purpose: that is no failure.
        if (!self || m_player != player)
            co_return;
        // Set before stop(), so whoever handles its signals already sees the tile as failed and
        // not wanted.
        m_failed = true;
        stop();
        Q_EMIT stateChanged();
    }
}

void LivePreview::stop()
{
    m_timer.stop();
    // Disconnected before the engine is given back, so nothing it does afterwards reaches this
    // tile.
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    const bool had = m_player != nullptr;
    if (m_player && m_playback)
        m_playback->releasePreview(m_player);
    else if (m_player)
        m_player->dispose();
    m_player.reset();
    m_openKey.reset();
    setPlaying(false);
    // Sent last, when engine() already returns null. Repeated calls with no engine held stay
    // silent here.
    if (had)
        Q_EMIT engineChanged();
}

void LivePreview::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT stateChanged();
}

} // namespace brintle
