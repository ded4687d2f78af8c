/*
 * Builds the contents of the overlay's choice sheets and carries out the row picked from them. A
 * sheet method turns the engine's or session's present state into rows plus the index of the
 * checked one, and the matching choose method maps the row number back to a track, speed, sleep
 * length or chapter. The two must agree on the order of rows and on any extra row at the top,
 * because only the row number travels between them. Sleep choices run the timers kept by the
 * class, while chapters and speed are read from the session.
 */
#include "screens/player/player_sheets.h"

#include "l10n/l10n.h"
#include "screens/player/player_view.h"
#include "services/diagnostics/detach.h"
#include "services/playback/mpv_props_io.h"
#include "state/playback_session.h"
#include "state/playback_timings.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// 1.0, 0.75: at least one decimal, no trailing zeros beyond it.
QString speedText(double speed)
{
    // Two decimals are printed first and then trimmed: 1 gives "1.00" and ends as "1.0", 1.5 gives
    // "1.50" and ends as "1.5", and 0.75 is left alone. The ".0" test stops the loop before the
    // last decimal goes.
    QString text = QString::number(speed, 'f', 2);
    while (text.endsWith(u'0') && !text.endsWith(u".0"))
        text.chop(1);
    return text;
}

} // namespace

SheetContent PlayerSheets::trackSheet(const QString &title, const QList<EngineTrack> &tracks,
                                      const QString &selected) const
{
    SheetContent content{title, {}, -1};
    for (const EngineTrack &track : tracks) {
        // The row count before the append is the index this track's row is about to get. With no
        // match the index stays -1, which checks no row.
        if (track.id == selected)
            content.checked = static_cast<int>(content.rows.size());
        content.rows << trackLabel(track);
    }
    return content;
}

SheetContent PlayerSheets::audioSheet() const
{
    MpvEngine *player = engine();
    if (!player)
        return {brintle::tr(QStringLiteral("Audio")), {}, -1};
    return trackSheet(brintle::tr(QStringLiteral("Audio")), player->audioTracks(), player->selectedAudioTrack());
}

void PlayerSheets::chooseAudio(int row)
{
    MpvEngine *player = engine();
    if (!player)
        return;
    // The list is read afresh, since the sheet may have been open for a while. A row past its
    // present end is ignored.
    const QList<EngineTrack> tracks = player->audioTracks();
    if (row >= 0 && row < tracks.size())
        player->selectAudioTrack(tracks[row].id);
}

SheetContent PlayerSheets::subtitleSheet() const
{
    MpvEngine *player = engine();
    SheetContent content = player ? trackSheet(brintle::tr(QStringLiteral("Subtitles")), player->subtitleTracks(),
                                               player->selectedSubtitleTrack())
                                  : SheetContent{brintle::tr(QStringLiteral("Subtitles")), {}, -1};
    // Live channels get no online search. For anything else, and also without a session, the
    // search row goes first and pushes the tracks down by one; chooseSubtitle repeats this same
    // condition to undo the shift.
    if (!m_player.session() || !m_player.session()->live()) {
        content.rows.prepend(QVariantMap{{QStringLiteral("title"), brintle::tr(QStringLiteral("Search online"))},
                                         {QStringLiteral("detail"), brintle::tr(QStringLiteral("OpenSubtitles"))},
                                         {QStringLiteral("icon"), QStringLiteral("search")}});
        // A checked track at 2 moves to 3. The -1 must stay as it is, or it would become 0 and
        // check the search row.
        if (content.checked >= 0)
            ++content.checked;
    }
    return content;
}

void PlayerSheets::chooseSubtitle(int row)
{
    MpvEngine *player = engine();
    // Must match the condition in subtitleSheet. With the search row present, row 0 starts the
    // search and row 3 means track 2; on a live channel row 3 is track 3.
    if (!m_player.session() || !m_player.session()->live()) {
        if (row == 0) {
            // The search runs on by itself and later opens a sheet of its own. That works because
            // openSheet has already reported the subtitle sheet closed by the time its row gets
            // here.
            detach(findSubtitles(), QStringLiteral("player subtitle search"));
            return;
        }
        --row;
    }
    // Tested only now, so that the online search can start without an engine.
    if (!player)
        return;
    const QList<EngineTrack> tracks = player->subtitleTracks();
    if (row >= 0 && row < tracks.size())
        player->selectSubtitleTrack(tracks[row].id);
}

SheetContent PlayerSheets::speedSheet() const
{
    SheetContent content{brintle::tr(QStringLiteral("Speed")), {}, -1};
    for (const double speed : kSpeeds) {
        // Rates are floating-point numbers, so they are compared with a tiny tolerance. A rate
        // that is not in kSpeeds leaves no row checked.
        if (m_player.session() && std::abs(speed - m_player.session()->rate()) < 1e-9)
            content.checked = static_cast<int>(content.rows.size());
        content.rows << speedText(speed) + u'x';
    }
    return content;
}

void PlayerSheets::chooseSpeed(int row)
{
    // For this playback only: nothing is stored.
    if (row >= 0 && row < static_cast<int>(std::size(kSpeeds)) && engine())
        engine()->setRate(kSpeeds[row]);
}

SheetContent PlayerSheets::sleepSheet() const
{
    // "Off" is row 0 and is checked while no sleep timer runs. A running timer checks nothing, as
    // only its end time is kept, not the length that was picked.
    SheetContent content{
        brintle::tr(QStringLiteral("Sleep timer")), {brintle::tr(QStringLiteral("Off"))}, sleeping() ? -1 : 0};
    for (const int minutes : kSleepMinutes)
        content.rows << QString::number(minutes) + QStringLiteral(" minutes");
    return content;
}

void PlayerSheets::chooseSleep(int row)
{
    // The upper bound itself is allowed: "Off" takes row 0, so with n lengths the last valid row
    // is n.
    if (row < 0 || row > static_cast<int>(std::size(kSleepMinutes)))
        return;
    // Each valid choice first clears the timer before it. For "Off" that is all there is to do;
    // for a length it makes the new time replace the old one instead of adding to it.
    m_sleepTimer.stop();
    m_countdown.stop();
    m_sleepAt.reset();
    if (row > 0) {
        // Row 1 is the first length, hence the minus one. The duration of a minute comes from the
        // player's timings, not from a constant here.
        const std::chrono::milliseconds length = m_player.timings().player.sleepMinute * kSleepMinutes[row - 1];
        // The end time serves the remaining-time text only; m_sleepTimer is what ends the
        // playback, and m_countdown makes the text refresh.
        m_sleepAt = QDateTime::currentMSecsSinceEpoch() + length.count();
        m_sleepTimer.start(length);
        m_countdown.start();
    }
    Q_EMIT changed();
}

std::optional<qint64> PlayerSheets::sleepLeftMs() const
{
    if (!m_sleepAt)
        return std::nullopt;
    // The end time can pass shortly before the timer's handler runs, so the rest is held at zero
    // rather than going negative.
    return std::max<qint64>(0, *m_sleepAt - QDateTime::currentMSecsSinceEpoch());
}

QString PlayerSheets::sleepText() const
{
    const std::optional<qint64> left = sleepLeftMs();
    if (!left)
        return {};
    return trf(QStringLiteral("Sleep {t}"), {{QStringLiteral("t"), playerTime(std::chrono::milliseconds(*left))}});
}

const QList<Chapter> &PlayerSheets::chapters() const
{
    // The method returns a reference, so the empty answer needs a list that outlives the call.
    static const QList<Chapter> none;
    PlaybackSession *session = m_player.session();
    return session ? session->chapters() : none;
}

void PlayerSheets::setChapters(QList<Chapter> chapters)
{
    if (PlaybackSession *session = m_player.session())
        session->setChapters(std::move(chapters));
}

int PlayerSheets::currentChapter() const
{
    PlaybackSession *session = m_player.session();
    // The session counts in seconds and chapters in milliseconds. Rounding matters after a jump to
    // a chapter: 90.4999999 s becomes 90500 ms and still counts as the chapter starting there,
    // where cutting off would give the one before.
    const auto position = std::chrono::milliseconds(qRound64((session ? session->position() : 0) * 1000));
    // The last chapter that has started wins, which relies on the list being in order of start.
    // With starts at 0, 60000 and 120000 ms, a position of 75000 gives 1. The answer is also 0
    // before the first start and for an empty list, so chapterSheet tests for empty itself.
    int current = 0;
    for (int i = 0; i < chapters().size(); ++i) {
        if (chapters()[i].start <= position)
            current = i;
    }
    return current;
}

SheetContent PlayerSheets::chapterSheet() const
{
    SheetContent content{brintle::tr(QStringLiteral("Chapters")), {}, chapters().isEmpty() ? -1 : currentChapter()};
    for (int i = 0; i < chapters().size(); ++i) {
        content.rows << QVariantMap{{QStringLiteral("lead"), QString::number(i + 1)},
                                    {QStringLiteral("title"), chapters()[i].title},
                                    {QStringLiteral("trail"), playerTime(chapters()[i].start)},
                                    {QStringLiteral("selected"), true}};
    }
    return content;
}

void PlayerSheets::chooseChapter(int row)
{
    // Seeking takes seconds, so a start of 90500 ms becomes 90.5.
    if (row >= 0 && row < chapters().size() && engine())
        engine()->seek(static_cast<double>(chapters()[row].start.count()) / 1000.0);
}

SheetContent PlayerSheets::hitSheet(const QString &name, const QList<SubtitleHit> &hits) const
{
    // Fixed English: the text carries the title's own name.
    SheetContent content{QStringLiteral("Subtitles for ") + name, {}, -1};
    // Hits are cut from the end only, so a row number is also the index in the full list, which
    // findSubtitles relies on.
    for (const SubtitleHit &hit : hits.mid(0, kMostHits)) {
        QStringList detail;
        if (!hit.language.isEmpty())
            detail << hit.language.toUpper();
        if (hit.hearingImpaired)
            detail << QStringLiteral("for the deaf and hard of hearing");
        if (hit.downloadCount > 0)
            detail << QString::number(hit.downloadCount) + QStringLiteral(" downloads");
        content.rows << QVariantMap{
            {QStringLiteral("title"), hit.fileName.isEmpty() ? QStringLiteral("Subtitle ") + hit.fileId : hit.fileName},
            {QStringLiteral("detail"), detail.join(QStringLiteral("  ·  "))},
            {QStringLiteral("titleLines"), 2},
        };
    }
    return content;
}

} // namespace brintle
