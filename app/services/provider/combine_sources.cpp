/*
 * Joins several sources into one catalog by running the same two helpers over live, movies and
 * series. A pointer to member picks the list, so the three kinds share one code path. Both helpers
 * put the same tag and colon before category ids, which keeps an extra item's cat matching its
 * category.
 */
#include "services/provider/combine_sources.h"

#include <QSet>

namespace brintle {

namespace {

// Names are compared without regard to case. With tag "B", an extra category with id "5" and name
// "News" gets id "B:5", and is shown as "News (B)" if "news" is already taken.
CategoryList combinedCategories(const CategoryList &main, const std::vector<TaggedCatalog> &extras,
                                CategoryListPtr Catalog::*list)
{
    CategoryList out = main;
    QSet<QString> seen;
    for (const Category &category : main)
        seen.insert(category.name.toLower());
    for (const auto &[tag, catalog] : extras) {
        for (const Category &category : *((*catalog).*list)) {
            const QString lower = category.name.toLower();
            const bool clash = seen.contains(lower);
            if (!clash)
                seen.insert(lower);
            out.push_back({tag + QLatin1Char(':') + category.id,
                           clash ? category.name + QStringLiteral(" (") + tag + QLatin1Char(')') : category.name});
        }
    }
    return out;
}

MediaList combinedItems(const MediaList &main, const std::vector<TaggedCatalog> &extras, MediaListPtr Catalog::*list)
{
    MediaList out = main;
    for (const auto &[tag, catalog] : extras) {
        for (const MediaItemPtr &item : *((*catalog).*list)) {
            // Changes a copy, so the extra's own catalog stays as it was.
            MediaItem copy = *item;
            copy.src = tag;
            // An item without a category stays without one instead of getting a bare "tag:".
            copy.cat = item->cat.isEmpty() ? QString() : tag + QLatin1Char(':') + item->cat;
            out.push_back(makeItem(std::move(copy)));
        }
    }
    return out;
}

} // namespace

CatalogPtr combineSources(const CatalogPtr &main, const std::vector<TaggedCatalog> &extras)
{
    if (extras.empty())
        return main;
    return makeCatalog(combinedCategories(*main->liveCategories, extras, &Catalog::liveCategories),
                       combinedCategories(*main->movieCategories, extras, &Catalog::movieCategories),
                       combinedCategories(*main->seriesCategories, extras, &Catalog::seriesCategories),
                       combinedItems(*main->live, extras, &Catalog::live),
                       combinedItems(*main->movies, extras, &Catalog::movies),
                       combinedItems(*main->series, extras, &Catalog::series), main->guideUrl);
}

} // namespace brintle
