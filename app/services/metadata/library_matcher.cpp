/*
 * Groups films and series in two hashes by cleaned, normalised name, and picks the item whose year
 * fits best within the group found for a title. Items with an empty key are left out; those
 * sharing a name stay in library order, which decides between equally good matches.
 */
#include "services/metadata/library_matcher.h"

#include "services/catalog/search.h"
#include "services/catalog/vod_filter.h"
#include "services/metadata/tmdb.h"

#include <cstdlib>

namespace brintle {

namespace {

void index(QHash<QString, MediaList> &byTitle, const MediaList &items)
{
    byTitle.reserve(qsizetype(items.size()));
    for (const MediaItemPtr &item : items) {
        QString key = normalizeSearch(cleanTitle(item->name));
        if (!key.isEmpty())
            byTitle[key].push_back(item);
    }
}

} // namespace

LibraryMatcher::LibraryMatcher(const MediaList &films, const MediaList &series)
{
    index(m_films, films);
    index(m_series, series);
}

MediaItemPtr LibraryMatcher::find(const DiscoverTitle &title) const
{
    const QHash<QString, MediaList> &byTitle = title.isTv ? m_series : m_films;
    const auto found = byTitle.constFind(normalizeSearch(title.title));
    if (found == byTitle.constEnd())
        return nullptr;
    MediaItemPtr near;
    for (const MediaItemPtr &candidate : *found) {
        const std::optional<int> year = metaOf(candidate).year;
        if (year && title.year) {
            if (*year == *title.year)
                return candidate;
            // For a title of 2010, an item of 2011 stays possible but one of 2012 does not; the
            // loop goes on because an exact year may still follow.
            if (std::abs(*year - *title.year) > 1)
                continue;
        }
        if (!near)
            near = candidate;
    }
    return near;
}

} // namespace brintle
