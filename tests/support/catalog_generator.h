#pragma once

#include "models/media.h"

#include <cstdint>

namespace brintle::fixtures {

// The shape of a generated catalog. The same shape always gives the same catalog.
struct CatalogShape {
    int live = 40'000;
    int movies = 120'000;
    int series = 40'000;
    // Share of live channels that are another quality copy of an earlier channel,
    // filed under a category of another group (as providers list their FHD and 4K rooms).
    double duplicateShare = 0.05;
    std::uint64_t seed = 1;
};

// A provider-like catalog: country-prefixed channel names with quality tags, film titles
// with years, a few accented names, kids and adult categories, ratings on most films.
[[nodiscard]] CatalogPtr generateCatalog(const CatalogShape &shape = {});

} // namespace brintle::fixtures
