/*
 * Picks a catalog's item or category list by kind and wraps items for QML. The pickers return
 * references to the catalog's own pointers, so the catalog must outlive the reference unless the
 * caller copies the pointer.
 */
#include "models/media_lists.h"

#include <QVariant>

namespace brintle {

const MediaListPtr &itemsOf(const Catalog &catalog, MediaKind kind)
{
    switch (kind) {
    case MediaKind::movie:
        return catalog.movies;
    case MediaKind::series:
        return catalog.series;
    case MediaKind::live:
        break;
    }
    return catalog.live;
}

const CategoryListPtr &categoriesOf(const Catalog &catalog, MediaKind kind)
{
    switch (kind) {
    case MediaKind::movie:
        return catalog.movieCategories;
    case MediaKind::series:
        return catalog.seriesCategories;
    case MediaKind::live:
        break;
    }
    return catalog.liveCategories;
}

QVariantList mediaVariants(const MediaList &items)
{
    QVariantList out;
    out.reserve(static_cast<qsizetype>(items.size()));
    // Each variant holds the shared pointer itself, so an item coming back from QML is still the
    // same object.
    for (const MediaItemPtr &item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

} // namespace brintle
