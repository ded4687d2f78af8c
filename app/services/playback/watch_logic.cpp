/*
 * Turns plain values into what a player screen shows or does, from headings and season lists to
 * the reaction when the user leaves the application. No state is kept between calls, so each
 * result rests on the arguments alone. Some functions build on others: watchHeading uses
 * episodeTag, seasonOfItem falls back on watchSeasons, and leaveAction takes the kind of state
 * that lifecycleStateOf yields.
 */
#include "services/playback/watch_logic.h"

#include <algorithm>
#include <map>

namespace brintle {

QString episodeTag(const Episode &episode)
{
    return QStringLiteral("S%1 · E%2").arg(episode.season).arg(episode.episodeNum);
}

Heading watchHeading(const std::optional<Episode> &episode, const MediaItem &current, const MediaItemPtr &series)
{
    if (!series || !episode)
        return {std::nullopt, current.name};
    QString line = episodeTag(*episode);
    const QString title = episode->title.trimmed();
    if (!title.isEmpty())
        line += QStringLiteral(" · ") + title;
    return {line, series->name};
}

QList<int> watchSeasons(const QList<WatchEpisode> &entries)
{
    QList<int> seasons;
    for (const WatchEpisode &entry : entries) {
        if (!seasons.contains(entry.episode.season))
            seasons.append(entry.episode.season);
    }
    std::sort(seasons.begin(), seasons.end());
    return seasons;
}

int seasonOfItem(const QList<WatchEpisode> &entries, const QString &key)
{
    for (const WatchEpisode &entry : entries) {
        if (entry.item && entry.item->key() == key)
            return entry.episode.season;
    }
    // An unknown key gives the lowest season present, and an empty list gives 1.
    const QList<int> seasons = watchSeasons(entries);
    return seasons.isEmpty() ? 1 : seasons.first();
}

QList<WatchEpisode> inSeason(const QList<WatchEpisode> &entries, int season)
{
    QList<WatchEpisode> result;
    for (const WatchEpisode &entry : entries) {
        if (entry.episode.season == season)
            result.append(entry);
    }
    return result;
}

QList<QualityChoice> qualityChoices(const QList<VideoTrack> &tracks)
{
    // Height -> the best track of that height; the first one wins a tie.
    std::map<int, VideoTrack, std::greater<>> best;
    for (const VideoTrack &track : tracks) {
        if (track.id == QLatin1String("auto") || track.id == QLatin1String("no") || !track.height || *track.height < 1)
            continue;
        auto it = best.find(*track.height);
        // A missing bitrate counts as 0.
        if (it == best.end() || track.bitrate.value_or(0) > it->second.bitrate.value_or(0))
            best[*track.height] = track;
    }
    if (best.size() < 2)
        return {};
    QList<QualityChoice> choices{{std::nullopt, QStringLiteral("Auto")}};
    for (const auto &[height, track] : best) {
        // Width counts too, because a wide film at 3840 by 1600 falls short of 2000 lines but is
        // still labelled 4K; 1920 by 1080 becomes 1080p.
        const bool uhd = track.width.value_or(0) >= 3200 || height >= 2000;
        choices.append({track, uhd ? QStringLiteral("4K") : QString::number(height) + QLatin1Char('p')});
    }
    return choices;
}

NowAndNext nowAndNext(const QList<EpgEntry> &entries, const QDateTime &time)
{
    NowAndNext result;
    qsizetype current = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The stop time is exclusive, so at 20:00 a programme ending then yields to one starting
        // then; where entries overlap, the last match wins.
        if (entries[i].start <= time && time < entries[i].stop)
            current = i;
    }
    qsizetype next = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i == current || !(entries[i].start > time))
            continue;
        if (next < 0 || entries[i].start < entries[next].start)
            next = i;
    }
    if (next >= 0)
        result.next = entries[next];
    if (current >= 0) {
        const EpgEntry &entry = entries[current];
        result.current = entry;
        const qint64 length = entry.start.secsTo(entry.stop);
        // Lengths are whole seconds, so a programme shorter than one second would divide by zero.
        // From 20:00 to 21:00, 20:15 gives 900 / 3600 = 0.25.
        if (length >= 1)
            result.progress =
                std::clamp(static_cast<double>(entry.start.secsTo(time)) / static_cast<double>(length), 0.0, 1.0);
    }
    return result;
}

std::pair<int, int> channelWindow(int count, int index)
{
    if (count <= 100)
        return {count, 0};
    // Up to eight channels before the index stay in view. With 500 channels, index 250 gives 242
    // to 342, index 3 gives 0 to 100 and index 495 gives 400 to 500.
    const int start = std::clamp(index - 8, 0, count - 100);
    return {start + 100, start};
}

LeaveAction leaveAction(LifecycleState state, bool pauseOnLeave, bool playing, bool pausedByScreen)
{
    if (!pauseOnLeave)
        return LeaveAction::none;
    switch (state) {
    case LifecycleState::hidden:
    case LifecycleState::paused:
        return playing ? LeaveAction::pause : LeaveAction::none;
    case LifecycleState::resumed:
        // Only a pause the screen made itself is undone, so a user's own pause survives the
        // return.
        return pausedByScreen ? LeaveAction::resume : LeaveAction::none;
    case LifecycleState::inactive:
    case LifecycleState::detached:
        return LeaveAction::none;
    }
    return LeaveAction::none;
}

LifecycleState lifecycleStateOf(const AppStanding &standing)
{
    // The order ranks the flags: a minimised window of a quitting application reads as detached,
    // not hidden.
    if (standing.quitting)
        return LifecycleState::detached;
    if (standing.suspended)
        return LifecycleState::paused;
    if (standing.minimised || !standing.exposed)
        return LifecycleState::hidden;
    return standing.active ? LifecycleState::resumed : LifecycleState::inactive;
}

} // namespace brintle
