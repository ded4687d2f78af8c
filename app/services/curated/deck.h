#pragma once

#include "models/media.h"
#include "services/metadata/recommend.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace brintle {

// One card of the deck home: a film or series and the line shown on it (English).
struct DeckCard {
    MediaItemPtr item;
    QString reason;
};

using Deck = std::vector<DeckCard>;

// At most 12 cards, each a different title the user has not saved (`favorites`), played
// (`history`) or skipped (`dismissed`, item keys): the recommendation's films and series first,
// then the best-rated films and series of the catalog in turn ("Highly rated" from 7 up,
// "Something different" below). Equal ratings are ordered by the seed mixed with a hash of the
// item's key, so one seed always deals the same deck and another may deal them otherwise.
[[nodiscard]] Deck buildDeck(const Catalog &catalog, const QSet<QString> &favorites, const MediaList &history,
                             const std::optional<Recommendation> &recommendation, int seed,
                             const QSet<QString> &dismissed);

} // namespace brintle
