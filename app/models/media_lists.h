#pragma once

#include "models/media.h"

#include <QVariantList>

namespace brintle {

// The catalog's own list of one kind, not a copy: screens memo on its identity.
[[nodiscard]] const MediaListPtr &itemsOf(const Catalog &catalog, MediaKind kind);
[[nodiscard]] const CategoryListPtr &categoriesOf(const Catalog &catalog, MediaKind kind);

// The items as QML sees them, in order.
[[nodiscard]] QVariantList mediaVariants(const MediaList &items);

} // namespace brintle
