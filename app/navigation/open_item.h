#pragma once

#include "navigation/navigator.h"

#include <QList>

#include <optional>

class QQuickItem;

namespace brintle {

// Navigator's requests, made on the page stack the context is shown in, for a caller that holds
// an item of the window but no navigator (the screen tests).
bool openItem(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, const MediaList &queue = {});
bool playMedia(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, std::optional<qint64> atMs,
               const PlayChoices &choices = {}, const QList<WatchEpisode> &episodes = {},
               const MediaItemPtr &series = {});

} // namespace brintle
