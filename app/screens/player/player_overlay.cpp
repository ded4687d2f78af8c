// The full-screen player's overlay: its buttons in their order, what each does, the keys, the
// controls' showing and hiding, relative seeks at their pace, notices, the statistics box, the
// sheets one at a time and the cast sheet.
#include "screens/player/player_screen.h"

#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/settings_state.h"
#include "widgets/button_row_model.h"
#include "widgets/cast_sheet.h"

#include <algorithm>

namespace brintle {

int PlayerScreen::seekStep() const
{
    return settings() ? settings()->seekSecs() : 10;
}

// Only 5, 10 and 30 have an icon name of their own. A step of 15 gets the 10 icon, while the
// button's label still says 15.
QString PlayerScreen::seekIcon(int seconds, bool forward)
{
    const int shown = (seconds == 5 || seconds == 30) ? seconds : 10;
    return (forward ? QStringLiteral("forward_") : QStringLiteral("replay_")) + QString::number(shown);
}

// Runs again on each changed signal, through the connection made in the constructor, so it should
// stay cheap and free of side effects. Every id given here must be answered in press() or by
// m_sheets.
QVariantList PlayerScreen::buttons() const
{
    const int step = seekStep();
    QVariantList list;
    PlaybackSession *shown = session();
    const bool queue = shown && shown->queue().has_value();
    if (queue)
        list << rowButton(QStringLiteral("prevChannel"), brintle::tr(QStringLiteral("Previous channel")),
                          QStringLiteral("skip_previous"));
    list << rowButton(QStringLiteral("back"), QStringLiteral("Back %1s").arg(step), seekIcon(step, false));
    list << rowButton(QStringLiteral("play"), brintle::tr(QStringLiteral("Play / pause")),
                      playing() ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    list << rowButton(QStringLiteral("forward"), QStringLiteral("Forward %1s").arg(step), seekIcon(step, true));
    // live() is false without a session, so shown can be used here without its own check.
    if (live() && shown->behindLive())
        list << rowButton(QStringLiteral("backToLive"),
                          QStringLiteral("Back to live (") + fmt(shown->behind()) + QStringLiteral(" behind)"),
                          QStringLiteral("sensors"), true);
    if (live() && app() && app()->details().canCatchUp(*current()))
        list << rowButton(QStringLiteral("catchUp"), brintle::tr(QStringLiteral("Catch-up")),
                          QStringLiteral("history"));
    if (queue) {
        list << rowButton(QStringLiteral("nextChannel"), brintle::tr(QStringLiteral("Next channel")),
                          QStringLiteral("skip_next"));
        list << rowButton(QStringLiteral("lastChannel"), brintle::tr(QStringLiteral("Last channel")),
                          QStringLiteral("swap_horiz"));
    }
    // A queue of one has no other channel to pick.
    if (queue && shown->queue()->size() > 1)
        list << rowButton(QStringLiteral("channels"), brintle::tr(QStringLiteral("Channels")),
                          QStringLiteral("format_list_numbered"));
    list << m_sheets->favButton();
    if (live())
        list << rowButton(QStringLiteral("channelOptions"), QStringLiteral("Channel options (Menu)"),
                          QStringLiteral("tune"));
    if (shown && shown->hint())
        list << rowButton(QStringLiteral("skip"), m_skips->hintLabel(), QStringLiteral("skip_next"), true);
    list << m_sheets->chapterButton();
    if (!live()) {
        // The fallback of 85 is repeated in press(); the two must agree or the label would promise
        // a different jump.
        const int skip = settings() ? settings()->skipSecs() : 85;
        list << rowButton(QStringLiteral("skipAhead"), QStringLiteral("Skip ahead (+%1s)").arg(skip),
                          QStringLiteral("fast_forward"));
    }
    list << m_sheets->choiceButtons();
    // minimize() refuses in the same case, because the session then goes back to the watch page.
    if (!m_fromWatch)
        list << rowButton(QStringLiteral("mini"), QStringLiteral("Mini player (P)"),
                          QStringLiteral("picture_in_picture"));
    list << rowButton(QStringLiteral("cast"), QStringLiteral("Cast to TV (experimental)"), QStringLiteral("cast"));
    if (m_pipAvailable)
        list << rowButton(QStringLiteral("pip"), QStringLiteral("Picture-in-picture (system)"),
                          QStringLiteral("picture_in_picture_alt"));
    list << rowButton(QStringLiteral("stats"), brintle::tr(QStringLiteral("Stats")), QStringLiteral("analytics"),
                      m_stats);
    return list;
}

// Ids not matched here go on to m_sheets, which supplies some of the row's buttons itself. A new
// id therefore has to be tested before that last branch.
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
        seekBy(settings() ? settings()->skipSecs() : 85);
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

// The sign gives the direction, but the live calls each take a positive amount: -10 becomes
// rewindLive(10).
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
    if (MpvEngine *player = engine())
        player->playOrPause();
}

// Takes milliseconds while the engine wants seconds: 61234.6 is rounded to 61235 and sent as
// 61.235. It bypasses the pacing in seekBy(), so each call reaches the engine.
void PlayerScreen::slideTo(double ms)
{
    scheduleHide();
    if (MpvEngine *player = engine())
        player->seek(static_cast<double>(qRound64(ms)) / 1000.0);
}

void PlayerScreen::seekBy(double seconds)
{
    const qint64 at = m_playback ? m_playback->clocks().steady() : PlaybackClocks{}.steady();
    // Steps that come sooner than seekGap after the last accepted one are dropped, not queued,
    // which paces a held arrow key. The steady clock keeps a change of the system time from
    // upsetting the gap.
    if (m_lastSeek && at - *m_lastSeek < timings().player.seekGap.count())
        return;
    m_lastSeek = at;
    PlaybackSession *shown = session();
    MpvEngine *player = engine();
    // engine() is null whenever session() is, so past this check shown is set as well.
    if (!player)
        return;
    const double from = player->position();
    // A long step may be a skip over the intro, which the intro memory learns from.
    if (seconds >= 20)
        shown->learnSkip(from, from + seconds);
    // Stops at the start: from 4 s a step of -10 gives 0, not -6. The end is not limited here.
    player->seek(std::max(0.0, from + seconds));
}

// Restarts the countdown from its full length. A setting of 0 or less starts no timer, so the
// controls stay until something else hides them. When the timer fires, its handler still leaves
// them up if the picture is paused or a sheet is open.
void PlayerScreen::scheduleHide()
{
    m_hideTimer.stop();
    const int secs = settings() ? settings()->controlsHideSecs() : 5;
    if (secs > 0)
        m_hideTimer.start(timings().player.secondUnit * secs);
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

// Calling it with the controls already up sends no signal but still gives them a fresh countdown.
void PlayerScreen::showControls()
{
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        Q_EMIT controlsVisibleChanged();
        Q_EMIT changed();
    }
    scheduleHide();
}

// Works in two steps: the first press only clears the controls, and the next one asks to leave.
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

// A new notice replaces the one on show and gets the full time, because the old timer is stopped
// first. The timer's handler clears m_toast.
void PlayerScreen::flash(const QString &text)
{
    m_flashTimer.stop();
    m_toast = text;
    Q_EMIT changed();
    m_flashTimer.start(timings().player.notice);
}

// The stats timer repeats while the box is on and just announces the text again. The signal at the
// end fills or empties the box at once, without waiting for the first tick.
void PlayerScreen::toggleStats()
{
    m_stats = !m_stats;
    m_statsTimer.stop();
    if (m_stats)
        m_statsTimer.start(timings().player.stats);
    Q_EMIT changed();
    Q_EMIT statsTextChanged();
}

// Drops fractions of a second, and negative times become zero. 3,725,000 ms is 3725 s and gives
// 1:02:05; 65 s gives 01:05, as hours appear only from one upward.
QString playerTime(std::chrono::milliseconds duration)
{
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = total / 3600;
    const QString mmss = QStringLiteral("%1:%2")
                             .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + mmss : mmss;
}

QString PlayerScreen::fmt(std::chrono::milliseconds duration)
{
    return playerTime(duration);
}

// True means the key is used up, and eventFilter() then keeps it from the rest of the window;
// false lets it travel on. The order matters: fixed keys first, then the live part, then the skip
// key, and only then the keys whose meaning depends on whether the controls are showing.
bool PlayerScreen::handleKey(int key, bool repeat, const QString &text)
{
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
        // Outside live these keys are not used up here; they go on to the checks below.
        if (!live())
            break;
        m_live->channelMenu();
        return true;
    default:
        break;
    }
    // Comes before the S key and the arrows, so whatever the live part accepts never reaches them.
    if (m_live->takeKey(key, text))
        return true;
    PlaybackSession *shown = session();
    if (key == Qt::Key_S && shown && shown->hint()) {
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
        // While a skip is on offer, the select keys take it instead of pausing.
        if (shown && shown->hint()) {
            m_skips->doSkip();
            return true;
        }
        playOrPause();
        showControls();
        return true;
    // With the controls hidden, the arrows seek without bringing them up.
    case Qt::Key_Left:
        stepBy(-seekStep());
        return true;
    case Qt::Key_Right:
        stepBy(seekStep());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up goes to the next entry (+1) and Down to the previous one (-1). With no queue there is
        // nothing to zap through, so both just show the controls.
        if (shown && shown->queue())
            m_live->zapBy(key == Qt::Key_Up ? 1 : -1);
        else
            showControls();
        return true;
    default:
        return false;
    }
}

// ---- sheets ----

void PlayerScreen::sheetOpened()
{
    // While this is set, eventFilter() leaves the keys to the sheet and the hide timer's handler
    // does nothing. Each call needs a matching sheetClosed(), or the player would stay deaf to
    // keys.
    m_sheetOpen = true;
    m_hideTimer.stop();
    Q_EMIT changed();
}

void PlayerScreen::sheetClosed()
{
    m_sheetOpen = false;
    Q_EMIT changed();
    scheduleHide();
}

// Wraps each text in a map and passes it to the overload below, so the returned row number fits
// the caller's list. The arguments are taken by value because the coroutine can outlast the
// caller's own strings.
QCoro::Task<std::optional<int>> PlayerScreen::sheet(QString title, QStringList rows, int checked)
{
    QVariantList maps;
    for (const QString &row : std::as_const(rows))
        maps.append(QVariantMap{{QStringLiteral("title"), row}});
    co_return co_await sheet(std::move(title), std::move(maps), checked);
}

QCoro::Task<std::optional<int>> PlayerScreen::sheet(QString title, QVariantList rows, int checked)
{
    return m_sheets->openSheet({std::move(title), std::move(rows), checked});
}

QCoro::Task<> PlayerScreen::cast()
{
    PlaybackSession *shown = session();
    if (!shown)
        co_return;
    // With a queue the address comes from sourceOf() for the current index, otherwise from the
    // current item. The session's own address is used only when there is no item; an item without
    // one ends in the notice below.
    const MediaItemPtr item = shown->queue() ? shown->sourceOf(shown->index()) : shown->current();
    const QString url = item ? item->url.value_or(QString()) : shown->url();
    if (url.isEmpty()) {
        flash(brintle::tr(QStringLiteral("Nothing to cast yet")));
        co_return;
    }
    if (m_sheetOpen || !m_view)
        co_return;
    QPointer<PlayerScreen> self(this);
    sheetOpened();
    // Holds a guarded pointer, as the screen may be destroyed while the cast sheet is still up.
    auto started = [self](CastSheetModel &sheet) {
        if (!self)
            return;
        if (MpvEngine *player = self->engine())
            player->pause();
        self->flash(brintle::tr(QStringLiteral("Casting. Playing here is paused.")));
        if (!self->m_closed)
            sheet.close();
    };
    co_await showCastSheet(m_view, live(), std::move(started), item ? item->poster.value_or(QString()) : QString(),
                           title(), url);
    // sheetClosed() writes to members, so a destroyed screen has to leave before it.
    if (!self)
        co_return;
    sheetClosed();
}

} // namespace brintle
