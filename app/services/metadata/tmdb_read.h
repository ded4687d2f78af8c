#pragma once

// Reading the metadata service's JSON answers into the title records. A member of an
// unexpected type makes the reading throw, and the calling operation answer nothing.

#include "models/media.h"
#include "models/title_details.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace brintle {

// The image address of `path` (as the service gives it, starting with "/") at `size`
// ("w185", "w342" or "w780") under the image host's address `imageHost`.
[[nodiscard]] QString tmdbImage(const QString &imageHost, QStringView size, const QString &path);

// The age rating of a details document of `type` ("tv" or "movie"): the US rating when
// there is one, else the first rating given; none when there is no rating at all.
[[nodiscard]] std::optional<QString> certificationOf(const Json &details, QStringView type);

// The title record of a details document asked for with its credits, videos and ratings.
[[nodiscard]] TmdbInfo tmdbInfoOf(const Json &details, QStringView type, const QString &imageHost);

// The entries of a trending or popular list; none when the answer has no "results" list.
[[nodiscard]] std::optional<std::vector<DiscoverTitle>> discoverTitlesOf(const Json &answer, bool isTv,
                                                                         const QString &imageHost);

// The id of a search answer's first result, for the details request; none when there is no
// result or its id is not a whole number.
[[nodiscard]] std::optional<qint64> firstResultId(const Json &search);

// The "w342" poster of a search answer's first result that has one; an empty text when
// none has one.
[[nodiscard]] QString firstPosterOf(const Json &search, const QString &imageHost);

} // namespace brintle
