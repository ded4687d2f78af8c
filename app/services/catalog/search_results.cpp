/*
 * Turns the choices of a search screen into index filters, runs the search and remembers the
 * resulting list. A request for results first resolves the category position to a name, then joins
 * that name and the other choices into a signature. When both the catalog and the signature equal
 * the stored ones, the stored list is returned; otherwise the index is searched and chosen
 * languages thin out what it found. The other helpers serve the screen around the list, with
 * language chips, a filter count and the message for an empty result.
 */
#include "services/catalog/search_results.h"

#include <algorithm>

namespace brintle {

std::optional<MediaKind> searchKindOf(int kindIndex)
{
    switch (kindIndex) {
    case 1:
        return MediaKind::live;
    case 2:
        return MediaKind::movie;
    case 3:
        return MediaKind::series;
    // 0 and any unknown index both mean no restriction, so a bad value widens the search.
    default:
        return std::nullopt;
    }
}

// Positions count from 1 within one kind's names, so 3 reads names.at(2). Without a single kind
// there is no list to count in, and a position past the end gives no category instead of an
// out-of-range read.
std::optional<QString> searchCategoryOf(const SearchIndex &index, const SearchChoice &choice)
{
    const std::optional<MediaKind> kind = searchKindOf(choice.kind);
    if (!kind || choice.categoryIndex < 1)
        return std::nullopt;
    const QStringList &names = index.categories(*kind);
    if (choice.categoryIndex > names.size())
        return std::nullopt;
    return names.at(choice.categoryIndex - 1);
}

SearchFilters searchFiltersOf(const SearchChoice &choice, const std::optional<QString> &category)
{
    SearchFilters filters;
    if (const std::optional<MediaKind> kind = searchKindOf(choice.kind))
        filters.kinds = {*kind};
    // The index compares normalised names, so picking "Sci-Fi" also admits a category called "sci
    // fi".
    filters.category = category;
    // Absent or unreadable ratings are indexed as 0, so either minimum drops those items.
    if (choice.rating == 1)
        filters.minRating = 7.0;
    else if (choice.rating == 2)
        filters.minRating = 8.0;
    filters.sort = choice.sort == 1 ? SearchSort::az : choice.sort == 2 ? SearchSort::rating : SearchSort::best;
    return filters;
}

QString searchSignature(const SearchChoice &choice, const std::optional<QString> &category, qsizetype favouriteCount)
{
    QStringList codes(choice.languages.begin(), choice.languages.end());
    // A QSet has no fixed iteration order; unsorted, the same languages could give different
    // signatures and cause a needless search.
    codes.sort();
    return QStringList{choice.query,
                       QString::number(choice.kind),
                       category.value_or(QStringLiteral("null")),
                       QString::number(choice.rating),
                       QString::number(choice.sort),
                       QString::number(favouriteCount),
                       codes.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

int searchFilterCount(const SearchChoice &choice)
{
    return (choice.languages.isEmpty() ? 0 : 1) + (choice.categoryIndex > 0 ? 1 : 0) + (choice.rating > 0 ? 1 : 0)
        + (choice.sort > 0 ? 1 : 0);
}

QString searchNoMatchText(const SearchChoice &choice)
{
    // English in every language, as the counted labels are.
    const bool narrowed = searchFilterCount(choice) > 0 || choice.kind != 0;
    return QStringLiteral("Nothing matched \"") + choice.query.trimmed() + QStringLiteral("\"")
        + (narrowed ? QStringLiteral(" with these filters") : QString()) + QStringLiteral(".");
}

std::vector<LanguageChip> languageStrip(int kindIndex, const LanguagesOfScope &languagesOf, int limit)
{
    static const QStringList all{QStringLiteral("live"), QStringLiteral("movie"), QStringLiteral("series")};
    const QStringList scopes = kindIndex >= 1 && kindIndex <= 3 ? QStringList{all.at(kindIndex - 1)} : all;
    std::vector<LanguageChip> chips;
    for (const QString &scope : scopes) {
        for (const auto &entry : languagesOf(scope)) {
            const Language *language = entry.first;
            const int count = entry.second;
            if (!language)
                continue;
            // Counts merge by code across scopes: 5 under live and 3 under movie for one code
            // become a single chip of 8, placed where the code first appeared.
            const auto same = std::find_if(chips.begin(), chips.end(),
                                           [&](const LanguageChip &chip) { return chip.code == language->code; });
            if (same != chips.end())
                same->count += count;
            else
                chips.push_back({language->code, language->name, count});
        }
    }
    // The first ones by first appearance keep their sums over every scope.
    if (std::cmp_greater(chips.size(), std::max(limit, 0)))
        chips.resize(static_cast<std::size_t>(std::max(limit, 0)));
    return chips;
}

// The reference is to the member list, so a later call can change what the caller sees through it.
const MediaList &SearchResults::results(const SearchChoice &choice, const Inputs &inputs)
{
    if (!inputs.index) {
        m_results.clear();
        return m_results;
    }
    const std::optional<QString> category = searchCategoryOf(*inputs.index, choice);
    QString signature = searchSignature(choice, category, inputs.favourites.size());
    if (m_has && inputs.indexedFrom == m_indexedFrom && signature == m_signature)
        return m_results;
    m_has = true;
    m_indexedFrom = inputs.indexedFrom;
    m_signature = std::move(signature);
    const QSet<QString> favourites(inputs.favourites.begin(), inputs.favourites.end());
    // Asked for only after the stored list was ruled out, so a newly watched item affects scores
    // at the next real search.
    const QSet<QString> recents = inputs.recentKeys ? inputs.recentKeys() : QSet<QString>();
    ++m_searches;
    MediaList found = inputs.index->search(choice.query, favourites, searchFiltersOf(choice, category), recents);
    if (!choice.languages.isEmpty()) {
        // After the index's cap: a language narrows the best results, it does not reach past them.
        std::erase_if(found, [&](const MediaItemPtr &item) {
            // An item whose language cannot be told is dropped as soon as any language is chosen.
            const std::optional<QString> code =
                languageCodeOf(item, inputs.categoryName ? inputs.categoryName(item) : QString());
            return !code || !choice.languages.contains(*code);
        });
    }
    m_results = std::move(found);
    return m_results;
}

} // namespace brintle
