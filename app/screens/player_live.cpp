/*
 * Switches channels and tracks the distance to the live edge, working directly on the
 * PlayerScreen's state. Steps, typed numbers, the last channel and the channel list all leave a
 * target in m_zap; when m_zapTimer runs out, the target goes to tune(), which moves the queue
 * index and opens the stream. The distance is worked out from the first position seen and the wall
 * clock, so every reopen has to forget the old origin and wait for the new file. The coroutines
 * hold a QPointer to this object and check it after waiting, before they touch members again.
 */
#include "screens/player_live.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "screens/player_screen.h"
#include "services/catalog/channel_number.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDateTime>

#include <algorithm>

namespace brintle {

namespace {

// Shared by all players. Changed timings apply from the next timer start; a timer already running
// keeps its interval.
LiveTimings &liveTimings()
{
    static LiveTimings value;
    return value;
}

std::function<qint64()> &wallClock()
{
    static std::function<qint64()> clock;
    return clock;
}

constexpr int kRowHeight = 56;

} // namespace

PlayerLive::PlayerLive(PlayerScreen *screen) : QObject(screen), m_screen(screen)
{
    // Starting a running timer restarts it, so a burst of presses leads to one tune after the last
    // press instead of opening each channel on the way.
    m_zapTimer.setSingleShot(true);
    m_digitTimer.setSingleShot(true);
    connect(&m_zapTimer, &QTimer::timeout, this, [this] {
        // A target equal to the playing channel opens nothing.
        const std::optional<int> pending = m_zap.take();
        if (open() && pending && *pending != m_screen->m_index)
            detach(tune(*pending), QStringLiteral("player tune"));
    });
    connect(&m_digitTimer, &QTimer::timeout, this, &PlayerLive::commitTyped);
    // The behind-live readouts advance with the screen's 1 s tick.
    connect(screen, &PlayerScreen::changed, this, &PlayerLive::changed);
}

void PlayerLive::setTimingsForTesting(const LiveTimings &timings)
{
    liveTimings() = timings;
}

void PlayerLive::setClockForTesting(std::function<qint64()> clock)
{
    wallClock() = std::move(clock);
}

qint64 PlayerLive::wallNow()
{
    return wallClock() ? wallClock()() : QDateTime::currentMSecsSinceEpoch();
}

int PlayerLive::count() const
{
    return m_screen->m_params.queue ? static_cast<int>(m_screen->m_params.queue->size()) : 0;
}

bool PlayerLive::open() const
{
    return m_screen->m_opened && !m_screen->m_closed;
}

void PlayerLive::stop()
{
    m_zapTimer.stop();
    m_digitTimer.stop();
    // A short guide still loading sees another run number and drops its result.
    ++m_guideRun;
}

// ---- zapping ----

void PlayerLive::zapBy(int step)
{
    if (count() == 0)
        return;
    // The notice comes at once, before the tune, so the viewer can keep stepping by name. Indexes
    // count from 0 and shown numbers from 1: index 4 reads "5 · " and the name.
    const int next = m_zap.step(m_screen->m_index, step, count());
    // A fixed form: the number and the channel's own name.
    m_screen->flash(QString::number(next + 1) + QStringLiteral(" · ")
                    + (*m_screen->m_params.queue)[static_cast<size_t>(next)]->name);
    m_zapTimer.start(liveTimings().zapStep);
}

void PlayerLive::zapTo(int index)
{
    if (count() == 0)
        return;
    // Drops a target still waiting, so the step of 0 starts from the chosen index and not from the
    // earlier one.
    m_zap.take();
    m_zap.step(index, 0, count());
    m_zapTimer.start(liveTimings().zapChoice);
}

QCoro::Task<> PlayerLive::tune(int index)
{
    PlayerScreen &screen = *m_screen;
    // Refusing the playing index also protects m_lastIndex, which would otherwise come to name the
    // current channel.
    if (!screen.m_params.queue || index < 0 || index >= count() || index == screen.m_index || !open())
        co_return;
    QPointer<PlayerLive> self(this);
    // Saved before the index moves, which makes goLast() swap between two channels: going from 3
    // to 7 stores 3, and going back to 3 stores 7.
    m_lastIndex = screen.m_index;
    screen.m_index = index;
    screen.m_started = false;
    screen.m_error.reset();
    Q_EMIT screen.changed();
    // Has to come before openQueue(), so that the load signal cannot be missed and late positions
    // of the old file are ignored.
    awaitNewFile();
    screen.onChannelChanged();
    try {
        co_await screen.openQueue();
        if (self && open())
            screen.armStall();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // The message may quote the stream's address, so both the log and the screen get the
        // redacted text. It is logged even after the player closed, but shown only while it is
        // open.
        const QString text = redactUrls(redactSecrets(QString::fromUtf8(failure.what())));
        CrashGuard::log(QStringLiteral("exception ") + text);
        if (open())
            screen.setError(text);
    }
}

// ---- typed numbers ----

QString PlayerLive::digitOf(int key, const QString &text)
{
    // Only 0 to 9 count, not other Unicode digits. The key code decides only when the event
    // carries no text.
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))
        return text;
    if (text.isEmpty() && key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString::number(key - Qt::Key_0);
    return {};
}

void PlayerLive::typeDigit(const QString &digit)
{
    if (m_screen->m_controlsVisible)
        m_screen->hideControls();
    m_digitTimer.stop();
    const QString longer = m_typed + digit;
    // A fifth digit starts a new number.
    m_typed = longer.size() <= 4 ? longer : digit;
    Q_EMIT changed();
    // Each digit restarts the wait, so the number is committed only after a pause or a confirm
    // key.
    m_digitTimer.start(liveTimings().digits);
}

void PlayerLive::commitTyped()
{
    // A confirm key gets here before the timer does; stopping it keeps the same number from being
    // committed twice.
    m_digitTimer.stop();
    if (m_typed.isEmpty())
        return;
    const QString digits = m_typed;
    const std::optional<int> index = channelIndexForDigits(digits, count());
    m_typed.clear();
    Q_EMIT changed();
    if (!index)
        m_screen->flash(QStringLiteral("No channel ") + digits);
    else if (*index != m_screen->m_index)
        zapTo(*index);
}

QString PlayerLive::typedName() const
{
    if (m_typed.isEmpty())
        return {};
    // The same lookup as in commitTyped(), so the name previewed is the channel that will be
    // tuned.
    const std::optional<int> index = channelIndexForDigits(m_typed, count());
    if (!index)
        return brintle::tr(QStringLiteral("No such channel"));
    return (*m_screen->m_params.queue)[static_cast<size_t>(*index)]->name;
}

bool PlayerLive::takeKey(int key, const QString &text)
{
    if (!m_screen->m_params.queue)
        return false;
    if (const QString digit = digitOf(key, text); !digit.isEmpty()) {
        typeDigit(digit);
        return true;
    }
    // Confirm keys are taken only while a number is being typed; otherwise they are left to the
    // overlay.
    if ((key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter) && !m_typed.isEmpty()) {
        commitTyped();
        return true;
    }
    if (key == Qt::Key_L) {
        goLast();
        return true;
    }
    if (key == Qt::Key_C && count() > 1) {
        pickChannel();
        return true;
    }
    return false;
}

// ---- last channel ----

void PlayerLive::goLast()
{
    if (m_lastIndex && *m_lastIndex >= 0 && *m_lastIndex < count())
        zapTo(*m_lastIndex);
    else
        m_screen->flash(brintle::tr(QStringLiteral("No previous channel yet")));
}

// ---- channel list ----

QVariantList PlayerLive::channelRows(const QString &filter) const
{
    QVariantList rows;
    if (!m_screen->m_params.queue)
        return rows;
    const QString wanted = filter.trimmed().toLower();
    const MediaList &queue = *m_screen->m_params.queue;
    for (int i = 0; i < static_cast<int>(queue.size()); ++i) {
        const MediaItemPtr &channel = queue[static_cast<size_t>(i)];
        const QString number = QString::number(i + 1);
        // Names match on any part, numbers only as a whole: "1" finds channel 1 and names
        // containing a 1, but not channel 10 by its number.
        if (!wanted.isEmpty() && !channel->name.toLower().contains(wanted) && number != wanted)
            continue;
        // "index" is the position in the whole queue, not among the filtered rows, so
        // channelSheet() can pass the answer straight to zapTo().
        rows.append(QVariantMap{{QStringLiteral("index"), i},
                                {QStringLiteral("number"), number},
                                {QStringLiteral("name"), channel->name},
                                {QStringLiteral("dead"), m_screen->m_app && m_screen->m_app->isDead(*channel)},
                                {QStringLiteral("playing"), i == m_screen->m_index}});
    }
    return rows;
}

int PlayerLive::listOffset() const
{
    // Leaves about two rows above the playing channel: index 10 gives 560 - 120 = 440, while index
    // 2 gives -8 and is held at 0.
    return std::max(0, m_screen->m_index * kRowHeight - 120);
}

void PlayerLive::pickChannel()
{
    if (!m_screen->m_params.queue || m_screen->m_sheetOpen)
        return;
    detach(channelSheet(), QStringLiteral("player channel list"));
}

QCoro::Task<> PlayerLive::channelSheet()
{
    PlayerScreen &screen = *m_screen;
    if (!screen.m_view)
        co_return;
    QPointer<PlayerLive> self(this);
    // Set before the popup opens, so pickChannel() refuses a second sheet; the stopped hide timer
    // keeps the controls up until scheduleHide() below.
    screen.m_sheetOpen = true;
    screen.m_hideTimer.stop();
    Q_EMIT screen.changed();
    QVariantMap properties{{QStringLiteral("channels"), QVariant::fromValue(static_cast<QObject *>(this))},
                           {QStringLiteral("startOffset"), listOffset()}};
    // No temporaries inside a co_await: GCC 12 destroys them twice.
    QUrl url(QStringLiteral("qrc:/qt/qml/Brintle/screens/ChannelListSheet.qml"));
    const QVariant answer = co_await openPopup(screen.m_view, std::move(url), std::move(properties));
    if (!self)
        co_return;
    screen.m_sheetOpen = false;
    Q_EMIT screen.changed();
    screen.scheduleHide();
    bool ok = false;
    // An answer that is not a number leaves the channel as it is.
    const int index = answer.toInt(&ok);
    if (ok && index >= 0 && index < count() && index != screen.m_index)
        zapTo(index);
}

// ---- back buffer ----

void PlayerLive::originSeen()
{
    // The wall time that belongs to the screen's m_liveOrigin; behind() needs both.
    m_originAt = wallNow();
}

void PlayerLive::awaitNewFile()
{
    disconnect(m_fileLoaded);
    // Stays false without an engine: no load signal would come to clear it, and originReady()
    // would hold positions back for good.
    m_awaitingFile = false;
    const std::shared_ptr<MpvEngine> player = m_screen->m_player;
    if (!player)
        return;
    m_awaitingFile = true;
    m_fileLoaded = connect(player.get(), &MpvEngine::fileLoaded, this, [this] {
        m_awaitingFile = false;
        disconnect(m_fileLoaded);
    });
}

std::chrono::milliseconds PlayerLive::behind() const
{
    const PlayerScreen &screen = *m_screen;
    if (!screen.live() || !screen.m_liveOrigin || !m_originAt)
        return std::chrono::milliseconds(0);
    // The edge is taken to move on in real time from the first position seen.
    const double edge = *screen.m_liveOrigin * 1000.0 + static_cast<double>(wallNow() - *m_originAt);
    return std::chrono::milliseconds(std::max<qint64>(0, qRound64(edge - screen.m_position * 1000.0)));
}

QString PlayerLive::behindText() const
{
    if (!behindLive())
        return {};
    return brintle::trf(QStringLiteral("-{t} behind live"), {{QStringLiteral("t"), PlayerScreen::fmt(behind())}});
}

void PlayerLive::rewindLive(int seconds)
{
    detach(rewind(seconds), QStringLiteral("player rewind"));
}

QCoro::Task<> PlayerLive::rewind(int seconds)
{
    const std::shared_ptr<MpvEngine> player = m_screen->m_player;
    if (!player)
        co_return;
    QPointer<PlayerLive> self(this);
    const double before = player->position();
    co_await player->seek(before - seconds);
    co_await QCoro::sleepFor(liveTimings().rewindCheck);
    if (!self || !open())
        co_return;
    // Success is judged by where playback really is, since a seek may find nothing buffered. From
    // 300 s, a rewind of 10 that lands near 290 passes; a position of 299.5 does not, as it is not
    // below 299.
    if (player->position() < before - 1.0)
        m_screen->flash(PlayerScreen::fmt(behind()) + QStringLiteral(" behind live"));
    else
        m_screen->flash(brintle::tr(QStringLiteral("Nothing earlier is saved for this channel")));
}

void PlayerLive::forwardLive(int seconds)
{
    if (behindLive())
        m_screen->seekBy(seconds);
    else
        m_screen->flash(brintle::tr(QStringLiteral("Already live")));
}

void PlayerLive::goLive()
{
    if (behindLive())
        detach(reopenLive(), QStringLiteral("player back to live"));
}

QCoro::Task<> PlayerLive::reopenLive()
{
    PlayerScreen &screen = *m_screen;
    const std::shared_ptr<MpvEngine> player = screen.m_player;
    if (!player)
        co_return;
    QPointer<PlayerLive> self(this);
    // Both halves of the origin go before the reopen, so behind() reads zero until the new file's
    // first position arrives.
    screen.m_liveOrigin.reset();
    m_originAt.reset();
    awaitNewFile();
    // The stall failover is for channels that never started, not for this reopen.
    screen.m_started = true;
    Q_EMIT changed();
    if (screen.m_params.queue) {
        co_await screen.openQueue();
    } else {
        // Without a queue the item's own address comes first, and the player's address parameter
        // is used when the item or its address is missing.
        const MediaItemPtr source = screen.sourceOf(0);
        co_await player->open(source && source->url ? *source->url : screen.m_params.url,
                              source ? source->hdr : std::nullopt);
    }
    if (!self || !open())
        co_return;
    // Going back to live also ends a pause.
    if (player->paused())
        co_await player->play();
    if (self && open())
        screen.flash(brintle::tr(QStringLiteral("Back to live")));
}

} // namespace brintle
