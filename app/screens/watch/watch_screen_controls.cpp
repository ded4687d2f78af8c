// The watch page's controls: showing and hiding the bar, mute, seeking and the seek bar's drag,
// the quality menu, the heading and the keys the page takes before its focused control.
#include "screens/watch/watch_screen.h"

#include "l10n/l10n.h"
#include "screens/watch/watch_screen_parts.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/settings_state.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// Several user actions end in showControls(), which reveals the bar if needed and restarts the
// hide countdown through scheduleHide(). Keys arrive through the window's event filter, pass the
// focus check and reach onKey(), which calls the same methods the on-screen controls can invoke.
// Seeking, mute and quality act on the borrowed engine and do nothing without one, while a drag
// stays local in m_drag until endDrag() seeks. bindControls() has to run first, as it connects
// both timers and installs the filter.
const QString kAutoTrack = QStringLiteral("auto");

} // namespace

void WatchScreen::bindControls()
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // State is checked when the timer fires, not when it starts, so a pause or drag begun
        // meanwhile keeps the bar up. The timer is single-shot, so the bar then stays until
        // something calls scheduleHide() again.
        if (m_closed || !playing() || m_drag || !m_controlsVisible)
            return;
        m_controlsVisible = false;
        Q_EMIT changed();
    });
    // Favourites, watched marks and positions changed anywhere show at once.
    if (AppState *app = appState())
        connect(app, &AppState::changed, this, &WatchScreen::changed);
    // The filter sits on the window because key events reach it before the focused item. If the
    // view has no window at this point, no filter is installed here.
    if (m_view && m_view->window()) {
        m_keySource = m_view->window();
        m_keySource->installEventFilter(this);
    }
    m_tapTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        togglePlay();
        showControls();
    });
    scheduleHide();
}

void WatchScreen::tap()
{
    if (m_closed)
        return;
    const auto window = timings().doubleTap;
    // Starting a running timer restarts it, so two quick taps cause one toggle at most. A
    // doubleTap timing of zero falls back to the platform's double-click interval.
    m_tapTimer.start(window.count() > 0
                         ? window
                         : std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

void WatchScreen::doubleTap()
{
    // Drops the toggle the first tap left pending, so opening the full player does not also pause
    // or resume.
    m_tapTimer.stop();
    fullScreen();
}

bool WatchScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_closed || m_handedOff || !m_view || !m_view->isVisible())
        return QObject::eventFilter(watched, event);
    // Only while the focus is on the page: a popup or a page stacked over it keeps its own keys.
    QQuickWindow *window = m_view->window();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    // With no focused item isAncestorOf(nullptr) is false, so the key passes on.
    if (focused != m_view && !m_view->isAncestorOf(focused))
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Returning true consumes the key before the focused control sees it.
    return onKey(key->key(), key->isAutoRepeat()) || QObject::eventFilter(watched, event);
}

QString WatchScreen::heading() const
{
    const MediaItemPtr cur = current();
    if (!cur)
        return {};
    std::optional<Episode> episode;
    if (m_params.episodes) {
        const QString key = cur->key();
        for (const WatchEpisode &entry : std::as_const(*m_params.episodes)) {
            // Items are matched by key, not by pointer, so another object for the same episode
            // still counts. Without a match the heading is built with no episode.
            if (entry.item && entry.item->key() == key) {
                episode = entry.episode;
                break;
            }
        }
    }
    return watchHeading(episode, *cur, m_params.series).title;
}

QString WatchScreen::episodeLine() const
{
    const MediaItemPtr cur = current();
    if (!cur || !m_params.episodes)
        return {};
    const QString key = cur->key();
    for (const WatchEpisode &entry : std::as_const(*m_params.episodes)) {
        if (entry.item && entry.item->key() == key)
            return watchHeading(entry.episode, *cur, m_params.series).episodeLine.value_or(QString());
    }
    return {};
}

void WatchScreen::showControls()
{
    if (m_closed)
        return;
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        Q_EMIT changed();
    }
    scheduleHide();
}

void WatchScreen::scheduleHide()
{
    m_hideTimer.stop();
    const int secs = settings() ? settings()->controlsHideSecs() : 0;
    // A setting of zero, or no settings at all, leaves the timer stopped and the bar in place.
    if (secs > 0 && !m_closed)
        m_hideTimer.start(timings().hideSecond * secs);
}

void WatchScreen::toggleMute()
{
    MpvEngine *player = engine();
    if (!player || m_closed)
        return;
    if (volume() > 0) {
        // Stored before the volume drops: 60 becomes 0, and the next call restores 60. If nothing
        // was stored, unmuting goes to 100.
        m_lastVolume = volume();
        player->setVolume(0);
    } else {
        player->setVolume(m_lastVolume > 0 ? m_lastVolume : 100);
    }
}

void WatchScreen::seekBy(double seconds)
{
    MpvEngine *player = engine();
    if (!player || m_closed)
        return;
    const double duration = durationMs() / 1000.0;
    double target = std::max(0.0, player->position() + seconds);
    // A duration of zero gives no upper limit. With 100 s, a step of +10 from 95 lands on 100, and
    // -10 from 4 lands on 0.
    if (duration > 0 && target > duration)
        target = duration;
    player->seek(target);
    showControls();
}

void WatchScreen::setDrag(double value)
{
    if (m_closed)
        return;
    m_drag = std::clamp(value, 0.0, 1.0);
    Q_EMIT positionChanged();
}

void WatchScreen::endDrag(double value)
{
    if (m_closed)
        return;
    // Rounded to whole milliseconds, then turned into seconds: 0.25 of 90001 ms is 22500.25, which
    // seeks to 22.5.
    const double at = std::round(durationMs() * std::clamp(value, 0.0, 1.0)) / 1000.0;
    if (MpvEngine *player = engine())
        player->seek(at);
    // Set before the drag is cleared, so the bar does not jump back to the old position while the
    // engine seeks.
    m_pos = at;
    m_drag.reset();
    Q_EMIT positionChanged();
    showControls();
}

QVariantList WatchScreen::qualityRows() const
{
    QVariantList rows;
    const QString chosen = m_videoTrack ? m_videoTrack->id : QString();
    for (const QualityChoice &choice : m_qualities) {
        const bool automatic = !choice.track;
        // Until a track is known, the automatic row is the checked one.
        const bool checked = automatic ? (!m_videoTrack || chosen == kAutoTrack) : choice.track->id == chosen;
        rows.append(
            QVariantMap{{QStringLiteral("label"), automatic ? brintle::tr(QStringLiteral("Auto")) : choice.label},
                        {QStringLiteral("checked"), checked}});
    }
    return rows;
}

void WatchScreen::chooseQuality(int row)
{
    MpvEngine *player = engine();
    // The row is an index into m_qualities, the same order qualityRows() lists.
    if (!player || m_closed || row < 0 || row >= m_qualities.size())
        return;
    const QualityChoice &choice = m_qualities[row];
    m_autoQuality = !choice.track;
    player->setProperty(QStringLiteral("vid"), choice.track ? choice.track->id : kAutoTrack);
    onTracks(); // the check moves now for "Auto"; for a size, once the engine reports it
    showControls();
}

bool WatchScreen::onKey(int key, bool repeat)
{
    if (!engine() || m_closed)
        return false;
    const bool isLive = live();
    const int seek = settings() ? settings()->seekSecs() : 10;
    std::function<void()> action;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
        action = [this] { togglePlay(); };
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // For a film or episode no action is set, so Up and Down pass on to the focused control;
        // Left and Right do so for a live channel.
        if (isLive)
            action = [this, key] { zapBy(key == Qt::Key_Up ? -1 : 1); };
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!isLive)
            action = [this, key, seek] { seekBy(key == Qt::Key_Left ? -seek : seek); };
        break;
    case Qt::Key_F:
        action = [this] { fullScreen(); };
        break;
    case Qt::Key_M:
        action = [this] { toggleMute(); };
        break;
    default:
        break;
    }
    if (!action)
        return false;
    // A held arrow keeps seeking or stepping; a held toggle acts once.
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    // The repeat is still consumed, so holding Space neither flickers between play and pause nor
    // reaches a focused button.
    if (repeat && !arrow)
        return true;
    action();
    showControls();
    return true;
}

} // namespace brintle
