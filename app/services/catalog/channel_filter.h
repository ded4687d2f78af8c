#pragma once

#include "models/media.h"
#include "services/catalog/countries.h"
#include "services/catalog/languages.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brintle {

enum class QualityFilter { any, hd, fhd, uhd };
enum class ChannelSort { provider, name, quality };

[[nodiscard]] QString toString(QualityFilter quality); // "QualityFilter.hd"
[[nodiscard]] QString toString(ChannelSort sort);      // "ChannelSort.name"
// The lowest channelQuality a choice keeps; 0 for any.
[[nodiscard]] int minimumQuality(QualityFilter quality);

// What narrows and orders a live channel list. An immutable value: change it with copyWith.
class ChannelFilter
{
public:
    struct Changes {
        std::optional<QString> text;
        std::optional<QualityFilter> quality;
        std::optional<QSet<QString>> countries;
        std::optional<QSet<QString>> languages;
        std::optional<bool> favoritesOnly;
        std::optional<bool> guideOnly;
        std::optional<ChannelSort> sort;
    };

    ChannelFilter() = default;

    // The one shared empty filter.
    [[nodiscard]] static const ChannelFilter &empty();

    [[nodiscard]] ChannelFilter copyWith(const Changes &changes = {}) const;

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QualityFilter quality() const { return m_quality; }
    [[nodiscard]] const QSet<QString> &countries() const { return m_countries; } // upper-case country codes
    [[nodiscard]] const QSet<QString> &languages() const { return m_languages; } // language codes
    [[nodiscard]] bool favoritesOnly() const { return m_favoritesOnly; }
    [[nodiscard]] bool guideOnly() const { return m_guideOnly; }
    [[nodiscard]] ChannelSort sort() const { return m_sort; }

    // Criteria in force (0 to 6); the sort is not one.
    [[nodiscard]] int count() const;
    [[nodiscard]] bool active() const { return count() > 0 || m_sort != ChannelSort::provider; }

    bool operator==(const ChannelFilter &) const = default;

private:
    QString m_text;
    QualityFilter m_quality = QualityFilter::any;
    QSet<QString> m_countries;
    QSet<QString> m_languages;
    bool m_favoritesOnly = false;
    bool m_guideOnly = false;
    ChannelSort m_sort = ChannelSort::provider;
};

[[nodiscard]] size_t qHash(const ChannelFilter &filter, size_t seed = 0) noexcept;

using ItemTest = std::function<bool(const MediaItemPtr &)>;

// The channels the filter keeps, in its order; an inactive filter answers `channels` itself.
[[nodiscard]] MediaListPtr applyChannelFilter(const MediaListPtr &channels, const ChannelFilter &filter,
                                              const CategoryNameOf &categoryNameOf, const ItemTest &hasGuide,
                                              const ItemTest &isFavorite);

// The countries of a channel list with their channel counts, most channels first.
[[nodiscard]] std::vector<std::pair<const Country *, int>> countriesIn(const MediaList &channels,
                                                                       const CategoryNameOf &categoryNameOf);

// Every term occurs in the text as a plain substring.
[[nodiscard]] bool containsAllTerms(QStringView text, const QStringList &terms);

// Sorts a list by a key computed once per item; equal keys keep their order.
template<typename Key>
void sortByKey(MediaList &list, Key key, bool descending)
{
    using Value = decltype(key(list.front()));
    std::vector<std::pair<Value, MediaItemPtr>> keyed;
    keyed.reserve(list.size());
    for (MediaItemPtr &item : list)
        keyed.emplace_back(key(item), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        list[i] = std::move(keyed[i].second);
}

// Normalised search terms of a filter text: split at blanks, empty parts dropped.
[[nodiscard]] QStringList filterTerms(const QString &text);

} // namespace brintle

template<>
struct std::hash<brintle::ChannelFilter> {
    size_t operator()(const brintle::ChannelFilter &filter) const noexcept { return brintle::qHash(filter); }
};
