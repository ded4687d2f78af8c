#pragma once

#include "models/media.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brintle {

// Films and series of the user's own library that resemble what they watched, saved or
// started, best first, with the line shown above the row.
struct Recommendation {
    static constexpr std::size_t kMaxItems = 24;

    QString reason;
    MediaListPtr items; // 1 to 24
};

// Nothing when the user watched, saved and started nothing of the library, or nothing in it
// resembles what they did. `history` is the recent items, most recent first; `myList` and
// `progress` are keyed by item key (only the keys of `progress` count).
[[nodiscard]] std::optional<Recommendation> recommend(const Catalog &catalog, const QSet<QString> &myList,
                                                      const QHash<QString, qint64> &progress, const MediaList &history);

// The words of a title that say what it is about: normalised words of at least four letters
// that are neither stop words ("part", "season", "movie"...) nor whole numbers, each once, in
// first-seen order.
[[nodiscard]] QStringList recommendWords(const QString &text);

} // namespace brintle
