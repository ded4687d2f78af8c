#pragma once

#include "models/media.h"
#include "services/catalog/channel_filter.h"
#include "services/catalog/languages.h"

#include <QSet>
#include <QString>

#include <optional>

namespace brintle {

enum class Era { any, y2020, y2010, y2000, older };
enum class VodSort { provider, name, rating, newest };

[[nodiscard]] QString toString(Era era);      // "Era.y2010"
[[nodiscard]] QString toString(VodSort sort); // "VodSort.newest"
// Whether a release year lies in the era (every year does for any).
[[nodiscard]] bool inEra(Era era, int year);

// Facts read from a film or series title, computed once per item object.
struct VodMeta {
    QString norm;            // normalizeSearch of the name
    std::optional<int> year; // the last year from 1930 to 2039 in the name
    double rating = 0;       // 0 to 10; 0 when the item has none
};

[[nodiscard]] const VodMeta &metaOf(const MediaItemPtr &item);
[[nodiscard]] std::optional<int> yearOf(const MediaItemPtr &item);
[[nodiscard]] double ratingOf(const MediaItemPtr &item);
// The facts themselves, for one item, without the cache.
[[nodiscard]] VodMeta computeVodMeta(const MediaItem &item);

// What narrows and orders a film or series list. An immutable value: change it with copyWith.
class VodFilter
{
public:
    struct Changes {
        std::optional<QString> text;
        std::optional<double> minRating;
        std::optional<Era> era;
        std::optional<QSet<QString>> languages;
        std::optional<bool> favoritesOnly;
        std::optional<bool> unwatchedOnly;
        std::optional<VodSort> sort;
    };

    VodFilter() = default;

    [[nodiscard]] static const VodFilter &empty();

    [[nodiscard]] VodFilter copyWith(const Changes &changes = {}) const;

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] double minRating() const { return m_minRating; }
    [[nodiscard]] Era era() const { return m_era; }
    [[nodiscard]] const QSet<QString> &languages() const { return m_languages; }
    [[nodiscard]] bool favoritesOnly() const { return m_favoritesOnly; }
    [[nodiscard]] bool unwatchedOnly() const { return m_unwatchedOnly; }
    [[nodiscard]] VodSort sort() const { return m_sort; }

    [[nodiscard]] int count() const;
    [[nodiscard]] bool active() const { return count() > 0 || m_sort != VodSort::provider; }

    bool operator==(const VodFilter &) const = default;

private:
    QString m_text;
    double m_minRating = 0;
    Era m_era = Era::any;
    QSet<QString> m_languages;
    bool m_favoritesOnly = false;
    bool m_unwatchedOnly = false;
    VodSort m_sort = VodSort::provider;
};

[[nodiscard]] size_t qHash(const VodFilter &filter, size_t seed = 0) noexcept;

// The items the filter keeps, in its order; an inactive filter answers `items` itself.
[[nodiscard]] MediaListPtr applyVodFilter(const MediaListPtr &items, const VodFilter &filter,
                                          const CategoryNameOf &categoryNameOf, const ItemTest &isFavorite,
                                          const ItemTest &isStarted);

} // namespace brintle

template<>
struct std::hash<brintle::VodFilter> {
    size_t operator()(const brintle::VodFilter &filter) const noexcept { return brintle::qHash(filter); }
};
