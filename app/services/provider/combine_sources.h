#pragma once

#include "models/media.h"

#include <QString>

#include <utility>
#include <vector>

namespace brintle {

// An additional source's catalog with the tag (the source's name) its items are marked with.
using TaggedCatalog = std::pair<QString, CatalogPtr>;

// The main catalog followed by each extra's items and categories, tagged so that their keys
// and category ids cannot clash with the main source's. No extras: the main catalog itself.
[[nodiscard]] CatalogPtr combineSources(const CatalogPtr &main, const std::vector<TaggedCatalog> &extras);

} // namespace brintle
