#pragma once

#include "models/media.h"
#include "models/title_details.h"

#include <QHash>
#include <QString>

namespace brintle {

// Finds, for a title of the metadata service's lists, the same title in the user's library.
// Built once per list screen, so each lookup is one map access.
class LibraryMatcher
{
public:
    LibraryMatcher(const MediaList &films, const MediaList &series);

    // The library item with the same normalised title (series for a TV title, else films):
    // the first of the same year when both years are known, else the first not more than one
    // year apart or without a year. Null when there is none.
    [[nodiscard]] MediaItemPtr find(const DiscoverTitle &title) const;

private:
    QHash<QString, MediaList> m_films;
    QHash<QString, MediaList> m_series;
};

} // namespace brintle
