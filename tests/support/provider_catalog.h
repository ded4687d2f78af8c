#pragma once

#include "models/media.h"

#include "catalog_generator.h"

namespace brintle::fixtures {

// The test provider's generated catalog as the app holds it after loading: the same
// ids, names, categories, guide ids, logos and ratings, with the player API's addresses.
[[nodiscard]] CatalogPtr providerCatalog(const testprovider::CatalogSpec &spec);

} // namespace brintle::fixtures
