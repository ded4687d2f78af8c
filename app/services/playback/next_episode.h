#pragma once

#include "models/media.h"

namespace brintle {

// The episode after `item` in play order; none for the last one, an item not in the list
// or no list. A key listed twice counts from its first place.
[[nodiscard]] MediaItemPtr nextEpisodeAfter(const MediaListPtr &episodes, const MediaItem &item);

} // namespace brintle
