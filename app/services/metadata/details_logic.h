#pragma once

// What the film and series pages show about one title besides its own details: other
// copies of it in the library, titles like it, its running time, whether an episode is
// new and which episode to continue.

#include "models/media.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace brintle {

// The cleaned, normalised name and the year: the same for every copy of a title. Computed
// once per item object.
[[nodiscard]] QString titleKeyOf(const MediaItemPtr &item);

// The other copies of the item's title among `items` (same kind, same title key, another
// key), best picture quality first; the shared empty list when the name has no words.
[[nodiscard]] MediaListPtr versionsOf(const MediaItemPtr &item, const MediaListPtr &items);

// "4K", "1080p", "720p" or "SD" from the quality words of a name.
[[nodiscard]] std::optional<QString> qualityTagOf(QStringView name);

// The best rated other items of the same kind and category, at most `limit`.
[[nodiscard]] MediaListPtr similarTo(const MediaItemPtr &item, const MediaListPtr &items, int limit = 18);

// "45m", "2h", "2h 5m"; empty below one minute. Not translated.
[[nodiscard]] QString formatRuntime(int minutes);

// Whether an episode aired 0 to 14 whole days before `now`; a date alone means local midnight.
[[nodiscard]] bool isRecentEpisode(const std::optional<QString> &airDate,
                                   const QDateTime &now = QDateTime::currentDateTime());

// The episode to continue: the last one started but not watched, else the one after the
// last watched or started; none when the last episode is done. The lists run parallel to
// one episode list.
[[nodiscard]] std::optional<int> nextUpIndex(const std::vector<bool> &watched, const std::vector<bool> &started);

} // namespace brintle
