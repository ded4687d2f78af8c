#pragma once

#include "models/media.h"
#include "services/memory/big_buffer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brintle {

// The one normaliser of names for matching and grouping: lower case, accented Latin
// letters folded, every other run of ASCII punctuation, symbols or blanks turned into
// one blank, no blank at either end. Characters beyond ASCII that are not folded stay.
[[nodiscard]] QString normalizeSearch(QStringView text);

// Appends normalizeSearch(text) to out without a string of its own: for loops over
// whole catalogs.
void appendNormalizedSearch(QStringView text, std::u16string &out);

// The UTF-16 code units of a text, for fast comparisons by code unit.
[[nodiscard]] inline std::u16string_view u16view(QStringView text)
{
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

enum class SearchSort { best, az, rating };

[[nodiscard]] QString toString(SearchSort sort); // "SearchSort.best"

struct SearchFilters {
    std::set<MediaKind> kinds;       // empty = every kind
    std::optional<QString> category; // a category name as listed by SearchIndex::categories
    std::optional<double> minRating;
    SearchSort sort = SearchSort::best;

    bool operator==(const SearchFilters &) const = default;
};

// Equal filters hash alike: the kinds are a sorted set, so their order never shows.
[[nodiscard]] size_t qHash(const SearchFilters &filters, size_t seed = 0) noexcept;

// Which characters, and pairs of neighbours within a word, a normalised name holds,
// folded into bits.
struct NameMasks {
    quint64 chars = 0;
    quint64 pairs = 0;
    quint64 starts = 0; // the pairs that open a word
};

// In-memory index over a catalog: every name is normalised once when the index is
// built, so a query is one linear scan over packed text with plain comparisons.
class SearchIndex
{
public:
    static constexpr int maxResults = 400;

    SearchIndex() = default;

    [[nodiscard]] static SearchIndex of(const Catalog &catalog);

    // Best first, at most maxResults items; a query shorter than two characters once
    // normalised finds nothing.
    [[nodiscard]] MediaList search(const QString &query, const QSet<QString> &favouriteKeys,
                                   const SearchFilters &filters, const QSet<QString> &recentKeys) const;

    [[nodiscard]] qsizetype length() const { return static_cast<qsizetype>(m_entries.size()); }
    // The category names of one kind, unchanged and in catalog order.
    [[nodiscard]] const QStringList &categories(MediaKind kind) const { return m_categories[static_cast<int>(kind)]; }
    [[nodiscard]] const MediaItemPtr &item(qsizetype index) const;
    [[nodiscard]] QStringView norm(qsizetype index) const;

private:
    // What a query reads of an item, packed so that a scan never touches the item.
    struct Entry {
        quint32 normStart = 0;
        quint32 normLength = 0;
        quint32 category = 0; // index into m_categoryNorms; 0 is the empty name
        quint32 idHash = 0;   // hash of the item's id, to find favourites without building keys
        double rating = 0;
        MediaKind kind = MediaKind::live;
    };
    struct Match {
        double score;
        quint32 entry;
    };

    [[nodiscard]] QStringView normOf(const Entry &entry) const;
    void rank(std::vector<Match> &matches, SearchSort sort) const;

    std::vector<Entry, BigBufferAllocator<Entry>> m_entries;
    // Scanned apart from the entries: a query skips most names on these alone.
    std::vector<NameMasks, BigBufferAllocator<NameMasks>> m_masks;
    // The indexed lists, live, films, series: entries follow them in this order.
    std::array<MediaListPtr, 3> m_lists;
    // Every entry's normalised name, back to back.
    std::basic_string<char16_t, std::char_traits<char16_t>, BigBufferAllocator<char16_t>> m_text;
    std::vector<QString> m_categoryNorms; // distinct normalised category names
    std::array<QStringList, 3> m_categories;
};

} // namespace brintle
