#include "widgets/mini_player_overlay.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "provided_states.h"
#include "screens/open_item.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "widgets/mini_player.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace brintle {

namespace {

std::chrono::milliseconds &saveInterval()
{
    static std::chrono::milliseconds interval{5000};
    return interval;
}

QPointer<MiniWindow> &currentWindow()
{
    static QPointer<MiniWindow> window;
    return window;
}

QVariantMap button(const QString &id, const QString &label, const QString &icon, int gap = 0)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("gap"), gap}};
}

// Opens a neighbouring channel in the engine that plays; a refused address leaves the old one.
QCoro::Task<> openIn(std::shared_ptr<MpvEngine> player, MediaItemPtr channel)
{
    try {
        co_await player->open(channel->url.value_or(QString()), channel->hdr);
        co_await player->play();
    } catch (const std::exception &) {
        // The window does not watch the engine's errors: it stays on a still or black picture.
    }
}

} // namespace

QSizeF MiniWindowPlace::size() const
{
    const double width = tv ? 360.0 : std::clamp(areaWidth * 0.58, 200.0, 300.0);
    return {width, width * 9.0 / 16.0};
}

QPointF MiniWindowPlace::docked(bool right, bool bottom) const
{
    const QSizeF box = size();
    const double x = right ? areaWidth - box.width() - margin() - insetRight : insetLeft + margin();
    const double y = bottom ? areaHeight - box.height() - bottomRoom() : margin() + insetTop;
    return {x, y};
}

QPointF MiniWindowPlace::clamped(QPointF corner) const
{
    const QSizeF box = size();
    return {std::clamp(corner.x(), 0.0, std::max(0.0, areaWidth - box.width())),
            std::clamp(corner.y(), 0.0, std::max(0.0, areaHeight - box.height()))};
}

MiniWindow::MiniWindow(QObject *parent) : QObject(parent)
{
    MiniPlayer *mini = MiniPlayer::instance();
    m_session = mini->session();
    if (!m_session || !m_session->player) {
        m_session.reset();
        m_gone = true;
        return;
    }
    currentWindow() = this;
    MpvEngine *player = m_session->player.get();
    m_playing = !player->paused();
    m_buffering = player->buffering();
    if (m_session->queue) {
        const QString key = m_session->item ? m_session->item->key() : QString();
        const MediaList &queue = *m_session->queue;
        const auto found =
            std::find_if(queue.begin(), queue.end(), [&](const MediaItemPtr &entry) { return entry->key() == key; });
        m_index = found == queue.end() ? 0 : static_cast<int>(found - queue.begin());
    }
    m_subs << connect(player, &MpvEngine::pausedChanged, this, [this, player] {
        m_playing = !player->paused();
        Q_EMIT stateChanged();
    });
    m_subs << connect(player, &MpvEngine::bufferingChanged, this, [this, player] {
        m_buffering = player->buffering();
        Q_EMIT stateChanged();
    });
    // Taken, closed or replaced by another engine: this window goes.
    m_subs << connect(mini, &MiniPlayer::sessionChanged, this, [this, mini] {
        if (!mini->session() || mini->session()->player != m_session->player)
            go();
    });
    connect(&m_saveTimer, &QTimer::timeout, this, &MiniWindow::savePosition);
    m_saveTimer.start(saveInterval());
}

MiniWindow::~MiniWindow()
{
    go();
}

void MiniWindow::go()
{
    if (m_gone)
        return;
    m_gone = true;
    savePosition();
    m_saveTimer.stop();
    for (const QMetaObject::Connection &sub : std::as_const(m_subs))
        disconnect(sub);
    m_subs.clear();
    if (currentWindow() == this)
        currentWindow() = nullptr;
}

MiniWindow *MiniWindow::current()
{
    return currentWindow();
}

void MiniWindow::setSaveIntervalForTesting(std::chrono::milliseconds interval)
{
    saveInterval() = interval;
}

void MiniWindow::setAppForTesting(AppState *app)
{
    m_app = app;
    m_appLooked = true;
}

AppState *MiniWindow::app()
{
    if (!m_appLooked) {
        m_appLooked = true;
        m_app = ProvidedStates::app();
    }
    return m_app;
}

void MiniWindow::savePosition()
{
    if (!m_session || !m_session->item || !m_session->player)
        return;
    if (m_session->item->kind == MediaKind::live || m_session->catchUp)
        return;
    AppState *state = app();
    if (!state)
        return;
    using std::chrono::milliseconds;
    const MpvEngine &player = *m_session->player;
    state->savePosition(*m_session->item, milliseconds(qRound64(player.position() * 1000)),
                        milliseconds(qRound64(player.duration() * 1000)), false);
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
    return m_offset ? *m_offset : m_place.docked(m_right, m_bottom);
}

void MiniWindow::dragBy(double dx, double dy)
{
    m_offset = m_place.clamped(corner() + QPointF(dx, dy));
    Q_EMIT placeChanged();
}

void MiniWindow::endDrag()
{
    if (!m_offset)
        return;
    const QSizeF box = m_place.size();
    const QPointF centre = *m_offset + QPointF(box.width() / 2, box.height() / 2);
    if (m_place.areaWidth > 0)
        m_right = centre.x() / m_place.areaWidth >= 0.5;
    if (m_place.areaHeight > 0)
        m_bottom = centre.y() / m_place.areaHeight >= 0.5;
    m_offset.reset();
    Q_EMIT placeChanged();
}

MediaItemPtr MiniWindow::now() const
{
    if (!m_session)
        return {};
    if (m_session->queue && m_index >= 0 && m_index < static_cast<int>(m_session->queue->size()))
        return (*m_session->queue)[static_cast<size_t>(m_index)];
    return m_session->item;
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
    if (m_session && m_session->queue) {
        list << button(QStringLiteral("previous"), brintle::tr(QStringLiteral("Previous channel")),
                       QStringLiteral("skip_previous"), 4);
        list << button(QStringLiteral("next"), brintle::tr(QStringLiteral("Next channel")), QStringLiteral("skip_next"),
                       4);
    }
    list << (m_playing
                 ? button(QStringLiteral("play"), brintle::tr(QStringLiteral("Pause")), QStringLiteral("pause"))
                 : button(QStringLiteral("play"), brintle::tr(QStringLiteral("Play")), QStringLiteral("play_arrow")));
    list << (m_muted
                 ? button(QStringLiteral("mute"), brintle::tr(QStringLiteral("Unmute")), QStringLiteral("volume_off"))
                 : button(QStringLiteral("mute"), brintle::tr(QStringLiteral("Mute")), QStringLiteral("volume_up")));
    list << button(QStringLiteral("expand"), brintle::tr(QStringLiteral("Full screen")),
                   QStringLiteral("open_in_full"));
    list << button(QStringLiteral("close"), brintle::tr(QStringLiteral("Close mini player")), QStringLiteral("close"));
    return list;
}

void MiniWindow::press(const QString &id)
{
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
    if (m_gone || !m_session || !m_session->queue)
        return;
    const int to = m_index + by;
    if (to < 0 || to >= static_cast<int>(m_session->queue->size()))
        return;
    m_index = to;
    Q_EMIT stateChanged();
    detach(openIn(m_session->player, (*m_session->queue)[static_cast<size_t>(to)]),
           QStringLiteral("mini player channel step"));
}

void MiniWindow::playPause()
{
    if (!m_gone && m_session)
        m_session->player->playOrPause();
}

void MiniWindow::toggleMute()
{
    if (m_gone || !m_session)
        return;
    m_muted = !m_muted;
    m_session->player->setVolume(m_muted ? 0 : 100);
    Q_EMIT stateChanged();
}

void MiniWindow::expand()
{
    if (!m_gone)
        expandMiniPlayer();
}

void MiniWindow::closePlayer()
{
    if (!m_gone)
        MiniPlayer::instance()->close();
}

bool expandMiniPlayer()
{
    MiniPlayer *mini = MiniPlayer::instance();
    QQuickItem *navigator = mini->navigatorKey();
    if (!mini->session() || !navigator)
        return false;
    MiniWindow *window = MiniWindow::current();
    MediaItemPtr item = window && window->engine() == mini->engine() ? window->now() : mini->session()->item;
    std::optional<MiniSession> session = mini->take();
    if (!item)
        item = session->item;
    if (session->player)
        session->player->setVolume(100);
    const QString title = item && session->item && item->name == session->item->name ? session->title
        : item                                                                       ? item->name
                                                                                     : session->title;
    QVariantMap args{{QStringLiteral("title"), title},
                     {QStringLiteral("url"), item ? item->url.value_or(QString()) : QString()},
                     {QStringLiteral("item"), QVariant::fromValue(item)},
                     {QStringLiteral("catchUp"), session->catchUp},
                     {QStringLiteral("fromWatch"), false}};
    if (session->queue)
        args.insert(QStringLiteral("queue"), session->queue ? mediaVariants(*session->queue) : QVariantList());
    if (session->episodes)
        args.insert(QStringLiteral("episodes"), session->episodes ? mediaVariants(*session->episodes) : QVariantList());
    args.insert(QStringLiteral("session"), QVariant::fromValue(*session));
    if (pushPage(navigator, {QStringLiteral("PlayerScreen"), args}))
        return true;
    // The player did not open: the session stays the mini player's.
    mini->start(std::move(*session));
    return false;
}

} // namespace brintle
