#pragma once

#include "models/media.h"
#include "services/provider/xtream_details.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace brintle {

struct WatchEpisode {
    Episode episode;
    MediaItemPtr item;
};

// A video track as the engine reports it; "auto" and "no" are the engine's pseudo-tracks.
struct VideoTrack {
    QString id;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<qint64> bitrate;
};

struct QualityChoice {
    std::optional<VideoTrack> track; // none: the engine's own choice
    QString label;
};

enum class LeaveAction { pause, resume, none };
// Where the application stands, as players read it (see lifecycleStateOf).
enum class LifecycleState { resumed, inactive, hidden, paused, detached };

// What the windowing system tells of the application at one moment.
struct AppStanding {
    bool exposed = true; // the main window is on screen
    bool minimised = false;
    bool active = true;     // the application has the input focus
    bool suspended = false; // the system suspended the application (never on this desktop)
    bool quitting = false;
};

// Qt's states mapped to the players' lifecycle: detached while quitting; paused when the system
// suspended the application; hidden when the window is minimised or not exposed; resumed when it
// is exposed and active; inactive when only the focus is elsewhere.
[[nodiscard]] LifecycleState lifecycleStateOf(const AppStanding &standing);

struct Heading {
    std::optional<QString> episodeLine;
    QString title;
};

struct NowAndNext {
    std::optional<EpgEntry> next;
    std::optional<EpgEntry> current;
    double progress = 0;
};

[[nodiscard]] QString episodeTag(const Episode &episode);
[[nodiscard]] Heading watchHeading(const std::optional<Episode> &episode, const MediaItem &current,
                                   const MediaItemPtr &series);
[[nodiscard]] QList<int> watchSeasons(const QList<WatchEpisode> &entries);
[[nodiscard]] int seasonOfItem(const QList<WatchEpisode> &entries, const QString &key);
[[nodiscard]] QList<WatchEpisode> inSeason(const QList<WatchEpisode> &entries, int season);
[[nodiscard]] QList<QualityChoice> qualityChoices(const QList<VideoTrack> &tracks);
[[nodiscard]] NowAndNext nowAndNext(const QList<EpgEntry> &entries, const QDateTime &time);
// end (exclusive) and start of the channels the side panel lists.
[[nodiscard]] std::pair<int, int> channelWindow(int count, int index);
[[nodiscard]] LeaveAction leaveAction(LifecycleState state, bool pauseOnLeave, bool playing, bool pausedByScreen);

} // namespace brintle
