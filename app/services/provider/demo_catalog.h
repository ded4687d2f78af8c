#pragma once

#include "models/media.h"

namespace brintle {

// The built-in catalog of the demo source: three public test streams and three open films.
// A new catalog on every call.
[[nodiscard]] CatalogPtr demoCatalog();

} // namespace brintle
