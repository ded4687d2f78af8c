/*
 * Scans the list for the first episode whose key equals the item's and returns its neighbour, so a
 * different object with an equal key also matches.
 */
#include "services/playback/next_episode.h"

namespace brintle {

MediaItemPtr nextEpisodeAfter(const MediaListPtr &episodes, const MediaItem &item)
{
    if (!episodes)
        return nullptr;
    const QString key = item.key();
    for (std::size_t i = 0; i < episodes->size(); ++i) {
        if ((*episodes)[i]->key() == key)
            return i + 1 < episodes->size() ? (*episodes)[i + 1] : nullptr;
    }
    return nullptr;
}

} // namespace brintle
