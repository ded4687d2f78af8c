#pragma once

#include "navigation/navigator.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QQuickItem;

namespace brintle {

// Routing by page name from any item of the window, for the player and watch pages until they
// take a navigator of their own; everything else asks its Navigator.

// A page to put on the page stack: its view's type name, and what it is built with.
struct PageRequest {
    QString page;
    QVariantMap args;
    bool replace = false;
};

[[nodiscard]] PageRequest itemPage(const MediaItemPtr &item, const MediaList &queue, bool usePlayer);
[[nodiscard]] PageRequest mediaPage(const MediaItemPtr &item, std::optional<qint64> atMs, const PlayChoices &choices,
                                    const QList<WatchEpisode> &episodes, const MediaItemPtr &series, bool usePlayer);

// Puts the page on the page stack the context is shown in; false when there is none.
bool pushPage(QQuickItem *context, const PageRequest &request);

// Navigator's requests, made on the page stack the context is shown in.
bool openItem(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, const MediaList &queue = {});
bool playMedia(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, std::optional<qint64> atMs,
               const PlayChoices &choices = {}, const QList<WatchEpisode> &episodes = {},
               const MediaItemPtr &series = {});
bool openCatchUp(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &channel, const Programme &programme,
                 bool replace = false);

} // namespace brintle
