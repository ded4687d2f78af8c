#pragma once

#include "models/media.h"
#include "services/catalog/languages.h"
#include "services/catalog/search.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brintle {

// What the search screen has chosen: the typed text and the filters over it.
struct SearchChoice {
    QString query;           // as typed, blanks kept
    int kind = 0;            // 0 every kind, 1 channels, 2 films, 3 series
    int categoryIndex = 0;   // 0 any; n the n-th category name of the chosen kind
    int rating = 0;          // 0 any, 1 seven and up, 2 eight and up
    int sort = 0;            // SearchSort best, az, rating
    QSet<QString> languages; // language codes
};

// The kind of a kind index; none for every kind.
[[nodiscard]] std::optional<MediaKind> searchKindOf(int kindIndex);
// The category name the choice picks in this index, if any.
[[nodiscard]] std::optional<QString> searchCategoryOf(const SearchIndex &index, const SearchChoice &choice);
[[nodiscard]] SearchFilters searchFiltersOf(const SearchChoice &choice, const std::optional<QString> &category);
// Everything a result list depends on but the index and the recently watched items; favourites
// count by number only.
[[nodiscard]] QString searchSignature(const SearchChoice &choice, const std::optional<QString> &category,
                                      qsizetype favouriteCount);
// Language, category, rating and sort each count one; the kind does not.
[[nodiscard]] int searchFilterCount(const SearchChoice &choice);
// "Nothing matched "text"." with " with these filters" while any filter or a kind is chosen.
[[nodiscard]] QString searchNoMatchText(const SearchChoice &choice);

// One chip of the language strip: the summed count over the scopes shown.
struct LanguageChip {
    QString code;
    QString name;
    int count = 0;
};
using LanguagesOfScope = std::function<const std::vector<std::pair<const Language *, int>> &(const QString &scope)>;
// The scopes of a kind index ("live", "movie", "series"; all three for every kind), their
// languages in order of first appearance, the first `limit` of them.
[[nodiscard]] std::vector<LanguageChip> languageStrip(int kindIndex, const LanguagesOfScope &languagesOf,
                                                      int limit = 24);

// The result list of a search, kept while the index it came from and the choice's signature stay
// the same: a rebuild of the screen that changed neither searches nothing.
class SearchResults
{
public:
    struct Inputs {
        // The catalog the index was built from: a new one means a new index.
        CatalogPtr indexedFrom;
        const SearchIndex *index = nullptr;
        QStringList favourites;
        // Read only when the search runs.
        std::function<QSet<QString>()> recentKeys;
        // The category name of an item, for its language.
        CategoryNameOf categoryName;
    };

    const MediaList &results(const SearchChoice &choice, const Inputs &inputs);
    // How many times the index was searched.
    [[nodiscard]] int searches() const { return m_searches; }

private:
    CatalogPtr m_indexedFrom;
    QString m_signature;
    bool m_has = false;
    MediaList m_results;
    int m_searches = 0;
};

} // namespace brintle
