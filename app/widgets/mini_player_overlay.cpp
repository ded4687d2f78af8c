/*
 * Works out where the mini window lies and turns its buttons and drags into calls on one playback
 * session. setPlayback() binds that session once; from then on its signals and the engine's
 * refresh the cached state and emit stateChanged, which also rebuilds the button row. The position
 * is computed on demand from the area, the docked sides and an optional drag offset, with
 * placeChanged telling the view to read it again. After go() the window no longer listens, and its
 * button actions do nothing.
 */
#include "widgets/mini_player_overlay.h"

#include "l10n/l10n.h"
#include "services/playback/mpv_engine.h"
#include "state/playback.h"
#include "widgets/button_row_model.h"
#include "widgets/mini_player.h"

#include <algorithm>

namespace brintle {

QSizeF MiniWindowPlace::size() const
{
    // Off a TV, an area 400 wide gives 232 by 130.5; 320 would give 185.6 and is raised to 200,
    // and 600 would give 348 and is cut to 300.
    const double width = tv ? 360.0 : std::clamp(areaWidth * 0.58, 200.0, 300.0);
    return {width, width * 9.0 / 16.0};
}

QPointF MiniWindowPlace::docked(bool right, bool bottom) const
{
    const QSizeF box = size();
    // In a 400 by 800 area without insets, off a TV, the bottom right corner gives x = 400 - 232 -
    // 12 = 156 and y = 800 - 130.5 - 76 = 593.5.
    const double x = right ? areaWidth - box.width() - margin() - insetRight : insetLeft + margin();
    const double y = bottom ? areaHeight - box.height() - bottomRoom() : margin() + insetTop;
    return {x, y};
}

QPointF MiniWindowPlace::clamped(QPointF corner) const
{
    // The inner max keeps the upper bound at 0 when the area is smaller than the window, as
    // std::clamp must not get an upper bound below the lower one.
    const QSizeF box = size();
    return {std::clamp(corner.x(), 0.0, std::max(0.0, areaWidth - box.width())),
            std::clamp(corner.y(), 0.0, std::max(0.0, areaHeight - box.height()))};
}

MiniWindow::MiniWindow(QObject *parent) : QObject(parent), m_buttonRow(new ButtonRowModel(this))
{
    // The row is filled only from here and on a language change, so whatever alters a value
    // buttons() reads must emit stateChanged.
    connect(this, &MiniWindow::stateChanged, this, [this] { m_buttonRow->setButtons(buttons()); });
    // The buttons' labels are in the language in use.
    connect(L10n::instance(), &L10n::changed, this, [this] { m_buttonRow->setButtons(buttons()); });
}

MiniWindow::MiniWindow(Playback *playback, QObject *parent) : MiniWindow(parent)
{
    setPlayback(playback);
}

MiniWindow::~MiniWindow()
{
    go();
}

void MiniWindow::setPlayback(Playback *playback)
{
    // One window per session: bound once, to what the mini player shows then.
    if (m_playback || !playback)
        return;
    m_playback = playback;
    PlaybackSession *shown = playback->mini();
    // With nothing to show the window is gone from the start, and since m_playback is now set, a
    // later call cannot bind it either.
    if (!shown || !shown->engine()) {
        m_gone = true;
        Q_EMIT engineChanged();
        return;
    }
    m_session = shown;
    MpvEngine *player = shown->engine();
    // Read once by hand, since the connections below report only later changes.
    m_playing = !player->paused();
    m_buffering = player->buffering();
    m_subs << connect(player, &MpvEngine::pausedChanged, this, [this, player] {
        m_playing = !player->paused();
        Q_EMIT stateChanged();
    });
    m_subs << connect(player, &MpvEngine::bufferingChanged, this, [this, player] {
        m_buffering = player->buffering();
        Q_EMIT stateChanged();
    });
    m_subs << connect(shown, &PlaybackSession::itemChanged, this, &MiniWindow::stateChanged);
    // Expanded, closed or replaced by another session: this window goes.
    m_subs << connect(playback, &Playback::miniChanged, this, [this] {
        // Only a different session or none ends the window; the signal alone does not.
        if (!m_playback || m_playback->mini() != m_session)
            go();
    });
    Q_EMIT engineChanged();
    Q_EMIT stateChanged();
}

void MiniWindow::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

PlaybackSession *MiniWindow::session() const
{
    return !m_gone && m_session && !m_session->ended() ? m_session.data() : nullptr;
}

MpvEngine *MiniWindow::engine() const
{
    // Unlike session() this ignores m_gone, so a window on its way out still names its engine
    // until the session has ended.
    return m_session && !m_session->ended() ? m_session->engine() : nullptr;
}

void MiniWindow::go()
{
    if (m_gone)
        return;
    // Makes a second call, such as the destructor's, do nothing. m_session is kept, so name() and
    // now() can still answer.
    m_gone = true;
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
}

void MiniWindow::setAreaWidth(double width)
{
    if (width == m_place.areaWidth)
        return;
    m_place.areaWidth = width;
    Q_EMIT placeChanged();
}

void MiniWindow::setAreaHeight(double height)
{
    if (height == m_place.areaHeight)
        return;
    m_place.areaHeight = height;
    Q_EMIT placeChanged();
}

void MiniWindow::setTv(bool tv)
{
    if (tv == m_place.tv)
        return;
    m_place.tv = tv;
    Q_EMIT placeChanged();
}

QPointF MiniWindow::corner() const
{
    // A drag offset wins over the docked corner, and its presence is also what dragging() reports.
    return m_offset ? *m_offset : m_place.docked(m_right, m_bottom);
}

void MiniWindow::dragBy(double dx, double dy)
{
    // The first step starts from the docked corner, later ones from the clamped offset. From x =
    // 156, a move by -200 gives -44, which is held at 0.
    m_offset = m_place.clamped(corner() + QPointF(dx, dy));
    Q_EMIT placeChanged();
}

void MiniWindow::endDrag()
{
    if (!m_offset)
        return;
    const QSizeF box = m_place.size();
    // The window's centre picks the side. In an area 400 wide, a window 232 wide let go at x = 90
    // has its centre at 206, a share of 0.515, and docks right; at x = 80 the share is 0.49 and it
    // docks left. An area without size keeps the former side.
    const QPointF centre = *m_offset + QPointF(box.width() / 2, box.height() / 2);
    if (m_place.areaWidth > 0)
        m_right = centre.x() / m_place.areaWidth >= 0.5;
    if (m_place.areaHeight > 0)
        m_bottom = centre.y() / m_place.areaHeight >= 0.5;
    m_offset.reset();
    Q_EMIT placeChanged();
}

int MiniWindow::index() const
{
    return m_session ? m_session->index() : 0;
}

MediaItemPtr MiniWindow::now() const
{
    return m_session ? m_session->current() : nullptr;
}

QString MiniWindow::name() const
{
    const MediaItemPtr item = now();
    return item ? item->name : QString();
}

QString MiniWindow::label() const
{
    // Not translated: it carries the channel's or film's own name.
    return QStringLiteral("Open ") + name() + QStringLiteral(" full screen");
}

QVariantList MiniWindow::buttons() const
{
    QVariantList list;
    // Channel steps need a queue; a session without one gets only the four buttons below.
    if (m_session && m_session->queue()) {
        list << rowButton(QStringLiteral("previous"), brintle::tr(QStringLiteral("Previous channel")),
                          QStringLiteral("skip_previous"), false, 4);
        list << rowButton(QStringLiteral("next"), brintle::tr(QStringLiteral("Next channel")),
                          QStringLiteral("skip_next"), false, 4);
    }
    // The id stays the same in both states and only label and icon change, so press() needs no
    // case for each state.
    list << (m_playing
                 ? rowButton(QStringLiteral("play"), brintle::tr(QStringLiteral("Pause")), QStringLiteral("pause"))
                 : rowButton(QStringLiteral("play"), brintle::tr(QStringLiteral("Play")),
                             QStringLiteral("play_arrow")));
    list << (m_muted
                 ? rowButton(QStringLiteral("mute"), brintle::tr(QStringLiteral("Unmute")),
                             QStringLiteral("volume_off"))
                 : rowButton(QStringLiteral("mute"), brintle::tr(QStringLiteral("Mute")), QStringLiteral("volume_up")));
    list << rowButton(QStringLiteral("expand"), brintle::tr(QStringLiteral("Full screen")),
                      QStringLiteral("open_in_full"));
    list << rowButton(QStringLiteral("close"), brintle::tr(QStringLiteral("Close mini player")),
                      QStringLiteral("close"));
    return list;
}

void MiniWindow::press(const QString &id)
{
    // The ids must match those buttons() hands out; an unknown one does nothing.
    if (id == QLatin1String("previous"))
        previous();
    else if (id == QLatin1String("next"))
        next();
    else if (id == QLatin1String("play"))
        playPause();
    else if (id == QLatin1String("mute"))
        toggleMute();
    else if (id == QLatin1String("expand"))
        expand();
    else if (id == QLatin1String("close"))
        closePlayer();
}

void MiniWindow::step(int by)
{
    PlaybackSession *shown = session();
    if (!shown || !shown->queue())
        return;
    // Nothing is refreshed here: the new name reaches the view when the session's itemChanged is
    // passed on as stateChanged.
    shown->stepQuietly(by);
}

void MiniWindow::playPause()
{
    if (PlaybackSession *shown = session(); shown && shown->engine())
        shown->engine()->playOrPause();
}

void MiniWindow::toggleMute()
{
    PlaybackSession *shown = session();
    if (!shown || !shown->engine())
        return;
    // No engine signal is followed for the volume, so the flag is kept here and stateChanged is
    // sent by hand. Unmuting sets 100, not an earlier level.
    m_muted = !m_muted;
    shown->engine()->setVolume(m_muted ? 0 : 100);
    Q_EMIT stateChanged();
}

void MiniWindow::expand()
{
    // The window does not close itself: it goes when miniChanged reports that the session has
    // left, and stays if the player did not open.
    if (session())
        expandMiniPlayer(m_playback, m_navigator);
}

void MiniWindow::closePlayer()
{
    if (session() && m_playback)
        m_playback->closeMini();
}

} // namespace brintle
