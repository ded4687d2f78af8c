/*
 * Collects the presses that change a live channel and acts on them after a short wait. Stepping,
 * typed numbers, the last channel and the channel list all leave their target in m_zap and start
 * m_zapTimer; when it runs out, tune passes the target to the session. Queue and position are read
 * from the session each time, so they are checked again after a wait. Rewinding and returning to
 * live run as detached coroutines that report with a flash on the player.
 */
#include "screens/player/player_live.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "screens/player/player_view.h"
#include "services/catalog/channel_number.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/playback_session.h"
#include "state/playback_timings.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>

namespace brintle {

namespace {

constexpr int kRowHeight = 56;

} // namespace

PlayerLive::PlayerLive(PlayerView &player, QObject *parent) : QObject(parent), m_player(player)
{
    // Texts made here are in the language in use: a change announces them again.
    connect(L10n::instance(), &L10n::changed, this, &PlayerLive::changed);
    // Starting a running single-shot timer begins its wait anew, so a burst of presses ends in one
    // tune or one commit.
    m_zapTimer.setSingleShot(true);
    m_digitTimer.setSingleShot(true);
    connect(&m_zapTimer, &QTimer::timeout, this, [this] {
        // The pending target is taken before the checks, so one that is turned down here does not
        // stay for the next timeout.
        const std::optional<int> pending = m_zap.take();
        if (m_player.showing() && pending && *pending != index())
            detach(tune(*pending), QStringLiteral("player tune"));
    });
    connect(&m_digitTimer, &QTimer::timeout, this, &PlayerLive::commitTyped);
}

// Null when there is no session or it has no queue. The pointer leads into the session's own list,
// so fetch it again after a co_await.
const MediaList *PlayerLive::queue() const
{
    PlaybackSession *session = m_player.session();
    return session && session->queue() ? &*session->queue() : nullptr;
}

int PlayerLive::count() const
{
    const MediaList *list = queue();
    return list ? static_cast<int>(list->size()) : 0;
}

// Without a session this is 0, the same as for the first channel, so check count() or queue()
// before relying on it.
int PlayerLive::index() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->index() : 0;
}

void PlayerLive::stop()
{
    m_zapTimer.stop();
    m_digitTimer.stop();
}

// ---- zapping ----

void PlayerLive::zapBy(int step)
{
    if (count() == 0)
        return;
    // The result indexes the queue directly, which is why an empty queue returns first. The flash
    // counts from one: index 4 is shown as 5.
    const int next = m_zap.step(index(), step, count());
    // A fixed form: the number and the channel's own name.
    m_player.flash(QString::number(next + 1) + QStringLiteral(" · ") + (*queue())[static_cast<size_t>(next)]->name);
    m_zapTimer.start(m_player.timings().live.zapStep);
}

void PlayerLive::zapTo(int index)
{
    if (count() == 0)
        return;
    // An earlier pending target is dropped first, then a step of zero from the given index makes
    // that index the target.
    m_zap.take();
    m_zap.step(index, 0, count());
    m_zapTimer.start(m_player.timings().live.zapChoice);
}

QCoro::Task<> PlayerLive::tune(int to)
{
    QPointer<PlaybackSession> session = m_player.session();
    // The queue, the position or the view may have changed while the timer ran, so the target is
    // checked again.
    if (!session || to < 0 || to >= count() || to == index() || !m_player.showing())
        co_return;
    // Saved before the await, while index() still names the old channel. Going from 3 to 7 stores
    // 3; going back then stores 7, so goLast switches between the two.
    m_lastIndex = index();
    co_await session->tune(to);
}

// ---- typed numbers ----

QString PlayerLive::digitOf(int key, const QString &text)
{
    // The text decides when there is one, and only ASCII digits count. The key code is used just
    // for keys that bring no text, so a shifted digit key that types a sign is not taken for a
    // number.
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))
        return text;
    if (text.isEmpty() && key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString::number(key - Qt::Key_0);
    return {};
}

void PlayerLive::typeDigit(const QString &digit)
{
    if (m_player.controlsVisible())
        m_player.hideControls();
    m_digitTimer.stop();
    const QString longer = m_typed + digit;
    // A fifth digit starts a new number.
    m_typed = longer.size() <= 4 ? longer : digit;
    Q_EMIT changed();
    m_digitTimer.start(m_player.timings().live.digits);
}

void PlayerLive::commitTyped()
{
    // The confirm key also leads here, so the timer is stopped to keep it from firing again for
    // the same number.
    m_digitTimer.stop();
    if (m_typed.isEmpty())
        return;
    // Copied because m_typed is cleared before the digits are needed for the message. Typing the
    // number of the playing channel only clears the display.
    const QString digits = m_typed;
    const std::optional<int> chosen = channelIndexForDigits(digits, count());
    m_typed.clear();
    Q_EMIT changed();
    if (!chosen)
        m_player.flash(QStringLiteral("No channel ") + digits);
    else if (*chosen != index())
        zapTo(*chosen);
}

QString PlayerLive::typedName() const
{
    if (m_typed.isEmpty())
        return {};
    // The same lookup as in commitTyped, so the name shown is the channel that would be tuned.
    const std::optional<int> chosen = channelIndexForDigits(m_typed, count());
    if (!chosen)
        return brintle::tr(QStringLiteral("No such channel"));
    return (*queue())[static_cast<size_t>(*chosen)]->name;
}

bool PlayerLive::takeKey(int key, const QString &text)
{
    // False leaves the key to the caller. The confirm keys are taken only while a number is being
    // typed, so otherwise they keep their usual use.
    if (!queue())
        return false;
    if (const QString digit = digitOf(key, text); !digit.isEmpty()) {
        typeDigit(digit);
        return true;
    }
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
    // The stored value is a position, not a channel, so it is checked against the queue as it is
    // now.
    if (m_lastIndex && *m_lastIndex >= 0 && *m_lastIndex < count())
        zapTo(*m_lastIndex);
    else
        m_player.flash(brintle::tr(QStringLiteral("No previous channel yet")));
}

// ---- channel list ----

QVariantList PlayerLive::channelRows(const QString &filter) const
{
    QVariantList rows;
    const MediaList *list = queue();
    if (!list)
        return rows;
    const QString wanted = filter.trimmed().toLower();
    AppState *app = m_player.app();
    for (int i = 0; i < static_cast<int>(list->size()); ++i) {
        const MediaItemPtr &channel = (*list)[static_cast<size_t>(i)];
        const QString number = QString::number(i + 1);
        // Names match on any part without regard to case, but the number must match whole: "1"
        // finds number 1, not 10, unless the name contains a 1.
        if (!wanted.isEmpty() && !channel->name.toLower().contains(wanted) && number != wanted)
            continue;
        // "index" is the place in the full queue, not in the filtered rows, so a pick can go to
        // zapTo unchanged.
        rows.append(QVariantMap{{QStringLiteral("index"), i},
                                {QStringLiteral("number"), number},
                                {QStringLiteral("name"), channel->name},
                                {QStringLiteral("dead"), app && app->views().isDead(*channel)},
                                {QStringLiteral("playing"), i == index()}});
    }
    return rows;
}

int PlayerLive::listOffset() const
{
    // Leaves 120 pixels, about two rows, above the playing channel: index 10 gives 560 - 120 =
    // 440, and index 2 gives -8, which is raised to 0.
    return std::max(0, index() * kRowHeight - 120);
}

void PlayerLive::pickChannel()
{
    if (!queue() || m_player.sheetOpen())
        return;
    detach(channelSheet(), QStringLiteral("player channel list"));
}

QCoro::Task<> PlayerLive::channelSheet()
{
    QQuickItem *view = m_player.view();
    if (!view)
        co_return;
    // This object may be destroyed while the popup is open, so the pointer is checked before any
    // member is used again.
    QPointer<PlayerLive> self(this);
    m_player.sheetOpened();
    QVariantMap properties{{QStringLiteral("channels"), QVariant::fromValue(static_cast<QObject *>(this))},
                           {QStringLiteral("startOffset"), listOffset()}};
    const QVariant answer = co_await openPopup(view, Popup::Kind::ChannelList, std::move(properties));
    if (!self)
        co_return;
    m_player.sheetClosed();
    bool ok = false;
    // An answer that is no number also converts to 0, the first channel; ok tells the two apart.
    const int chosen = answer.toInt(&ok);
    if (ok && chosen >= 0 && chosen < count() && chosen != index())
        zapTo(chosen);
}

// ---- the back buffer ----

std::chrono::milliseconds PlayerLive::behind() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->behind() : std::chrono::milliseconds(0);
}

QString PlayerLive::behindText() const
{
    if (!behindLive())
        return {};
    return brintle::trf(QStringLiteral("-{t} behind live"), {{QStringLiteral("t"), playerTime(behind())}});
}

void PlayerLive::rewindLive(int seconds)
{
    detach(rewind(seconds), QStringLiteral("player rewind"));
}

QCoro::Task<> PlayerLive::rewind(int seconds)
{
    PlaybackSession *session = m_player.session();
    // The shared handle keeps the engine alive across both waits, even if the session lets go of
    // it.
    const std::shared_ptr<MpvEngine> player = session ? session->engineHandle() : nullptr;
    if (!player)
        co_return;
    QPointer<PlayerLive> self(this);
    const double before = player->position();
    co_await player->seek(before - seconds);
    co_await QCoro::sleepFor(m_player.timings().live.rewindCheck);
    if (!self || !m_player.showing())
        co_return;
    // A seek with nothing to go back to gives no error here, so the position decides. From 100 a
    // rewind of 30 asks for 70; anything below 99 counts as moved, and the one second absorbs
    // small shifts.
    if (player->position() < before - 1.0)
        m_player.flash(playerTime(behind()) + QStringLiteral(" behind live"));
    else
        m_player.flash(brintle::tr(QStringLiteral("Nothing earlier is saved for this channel")));
}

void PlayerLive::forwardLive(int seconds)
{
    if (behindLive())
        m_player.seekBy(seconds);
    else
        m_player.flash(brintle::tr(QStringLiteral("Already live")));
}

void PlayerLive::goLive()
{
    if (behindLive())
        detach(reopenLive(), QStringLiteral("player back to live"));
}

QCoro::Task<> PlayerLive::reopenLive()
{
    QPointer<PlaybackSession> session = m_player.session();
    if (!session)
        co_return;
    QPointer<PlayerLive> self(this);
    Q_EMIT changed();
    const bool done = co_await session->reopenLive();
    // A failed reopening shows no message from here, and neither does one that ends after the
    // player has gone.
    if (done && self && m_player.showing())
        m_player.flash(brintle::tr(QStringLiteral("Back to live")));
}

} // namespace brintle
