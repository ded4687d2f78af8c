#pragma once

#include "models/media.h"
#include "services/guide/xmltv.h"
#include "services/playback/play_choices.h"
#include "services/playback/watch_logic.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QQuickItem;

namespace brintle {

class AppState;
class SettingsState;

// What routing reads of the state: whether to use the full-screen player rather than the watch
// page, and the provider's catch-up address of a programme.
struct RouteEnv {
    std::function<bool()> usePlayer;
    std::function<std::optional<QString>(const MediaItem &, const Programme &)> catchUpUrl;

    // The player in TV mode or with "watchPage" off, the watch page otherwise.
    [[nodiscard]] static RouteEnv of(SettingsState *settings, AppState *app);
};

// A page to put on a navigator: its QML type in the module, and what it is built with.
struct PageRequest {
    QString page;
    QVariantMap args;
    bool replace = false;
};

// The live items of a queue in their order; none when fewer than two (nothing to zap through).
[[nodiscard]] MediaList channelList(const MediaList &queue);
// The one-off item that plays a past programme: its id carries the start in whole milliseconds.
[[nodiscard]] MediaItemPtr catchUpItem(const MediaItem &channel, const Programme &programme, const QString &url);

[[nodiscard]] PageRequest itemPage(const MediaItemPtr &item, const MediaList &queue, bool usePlayer);
[[nodiscard]] PageRequest mediaPage(const MediaItemPtr &item, std::optional<qint64> atMs, const PlayChoices &choices,
                                    const QList<WatchEpisode> &episodes, const MediaItemPtr &series, bool usePlayer);

// Puts the page on the StackView the context is shown in; false when there is none.
bool pushPage(QQuickItem *context, const PageRequest &request);

// Opens an item's page, or plays a live channel. True when a page opened; false when the
// debounce refused it or the item cannot play (a notice says so).
bool openItem(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, const MediaList &queue = {});
bool playMedia(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, std::optional<qint64> atMs,
               const PlayChoices &choices = {}, const QList<WatchEpisode> &episodes = {},
               const MediaItemPtr &series = {});
// Plays a past programme in the full-screen player; `replace` swaps out the caller's page.
bool openCatchUp(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &channel, const Programme &programme,
                 bool replace = false);

} // namespace brintle
