#pragma once

#include "models/media.h"

namespace brintle {

// The anime of one kind of a catalog: the categories whose names say anime, and the titles in
// them or tagged "[Anime]" by name, both in catalog order.
struct AnimeSelection {
    CategoryList categories;
    // The kind's own list when every title of it is anime.
    MediaListPtr items;
};

[[nodiscard]] AnimeSelection animeOf(const Catalog &catalog, MediaKind kind);

// Whether a category name says anime ("Anime Movies", "Shonen", "OVA"; not "Animation").
[[nodiscard]] bool isAnimeCategoryName(const QString &name);
// Whether a title is tagged as anime: "[Anime]", "( anime )".
[[nodiscard]] bool hasAnimeTag(const QString &name);

} // namespace brintle
