/*
 * Narrows and sorts a live channel list by the user's filter, and counts the countries found in a
 * list for the user to choose from. Filtering runs the tests that need no category first, then
 * looks up the category name for country, language and text, and sorts only what is left. Both the
 * filter and the count decide a channel's country through the same helper, so a country offered by
 * the count matches the same channels when chosen.
 */
#include "services/catalog/channel_filter.h"

#include "services/catalog/channel_merge.h"
#include "services/catalog/item_cache.h"
#include "services/catalog/search.h"

#include <QHash>

#include <algorithm>

namespace brintle {

namespace {

// A category decides the country of all its channels; only channels of a category
// without one are read by name.
class ChannelCountries
{
public:
    // Keeps a reference to the function, so the function must outlive this object; both uses below
    // are locals of a call that was handed it.
    explicit ChannelCountries(const CategoryNameOf &categoryNameOf) : m_categoryNameOf(categoryNameOf) {}

    const Country *of(const MediaItemPtr &channel, const QString &categoryName)
    {
        // A category without a country is remembered too, as null, so its name is examined only
        // once. The answer read from a channel's own name is not remembered, because it differs
        // from channel to channel.
        auto it = m_byCategory.constFind(categoryName);
        if (it == m_byCategory.constEnd())
            it = m_byCategory.insert(categoryName, countryOf(categoryName));
        return *it ? *it : countryOf(channel->name);
    }

    const Country *of(const MediaItemPtr &channel) { return of(channel, m_categoryNameOf(channel)); }

private:
    const CategoryNameOf &m_categoryNameOf;
    QHash<QString, const Country *> m_byCategory;
};

// Quality ranks of a channel list by position, worked out once per list object.
ListMemo<qint8> &listQualities()
{
    static ListMemo<qint8> memo;
    return memo;
}

} // namespace

QString toString(QualityFilter quality)
{
    // Indexed by the enum's value, so the order must follow the enumerators, and a new one needs
    // its name here.
    static const char *const names[] = {"any", "hd", "fhd", "uhd"};
    return QStringLiteral("QualityFilter.") + QLatin1String(names[static_cast<int>(quality)]);
}

QString toString(ChannelSort sort)
{
    static const char *const names[] = {"provider", "name", "quality"};
    return QStringLiteral("ChannelSort.") + QLatin1String(names[static_cast<int>(sort)]);
}

// The lowest channelQuality rank that passes. A channel of rank 3 passes hd and fhd but not uhd; 0
// means no limit, and applyChannelFilter then skips the ranks altogether.
int minimumQuality(QualityFilter quality)
{
    switch (quality) {
    case QualityFilter::hd:
        return 2;
    case QualityFilter::fhd:
        return 3;
    case QualityFilter::uhd:
        return 4;
    case QualityFilter::any:
        break;
    }
    return 0;
}

const ChannelFilter &ChannelFilter::empty()
{
    static const ChannelFilter filter;
    return filter;
}

ChannelFilter ChannelFilter::copyWith(const Changes &changes) const
{
    ChannelFilter next = *this;
    // A change that is set replaces the old value even when it is empty, which is how a text or a
    // set of countries is cleared; only an unset change keeps it.
    next.m_text = changes.text.value_or(m_text);
    next.m_quality = changes.quality.value_or(m_quality);
    next.m_countries = changes.countries.value_or(m_countries);
    next.m_languages = changes.languages.value_or(m_languages);
    next.m_favoritesOnly = changes.favoritesOnly.value_or(m_favoritesOnly);
    next.m_guideOnly = changes.guideOnly.value_or(m_guideOnly);
    next.m_sort = changes.sort.value_or(m_sort);
    return next;
}

int ChannelFilter::count() const
{
    // Counts kinds of restriction, not values: two countries with hd make 2, and text of blanks
    // alone adds nothing. The sort order is left out because it hides no channel.
    return int(!m_text.trimmed().isEmpty()) + int(m_quality != QualityFilter::any) + int(!m_countries.isEmpty())
        + int(!m_languages.isEmpty()) + int(m_favoritesOnly) + int(m_guideOnly);
}

size_t qHash(const ChannelFilter &filter, size_t seed) noexcept
{
    // QSet's hash is order-independent, so equal sets hash alike whatever their history.
    return qHashMulti(seed, filter.text(), static_cast<int>(filter.quality()), filter.countries(), filter.languages(),
                      filter.favoritesOnly(), filter.guideOnly(), static_cast<int>(filter.sort()));
}

// Terms match anywhere inside the text, so "spo" finds "sports". Without terms the answer is true.
bool containsAllTerms(QStringView text, const QStringList &terms)
{
    return std::all_of(terms.begin(), terms.end(), [&](const QString &term) { return text.contains(term); });
}

QStringList filterTerms(const QString &text)
{
    // Uses the same normalizing as the text searched below; the two must stay alike for terms to
    // match.
    return normalizeSearch(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

MediaListPtr applyChannelFilter(const MediaListPtr &channels, const ChannelFilter &filter,
                                const CategoryNameOf &categoryNameOf, const ItemTest &hasGuide,
                                const ItemTest &isFavorite)
{
    if (!filter.active())
        return channels;

    const QStringList terms = filterTerms(filter.text());
    const int minQuality = minimumQuality(filter.quality());
    // Looking up a category name for each channel is skipped when no remaining test would use it.
    const bool needsCategory = !filter.countries().isEmpty() || !filter.languages().isEmpty() || !terms.isEmpty();
    ChannelCountries countries(categoryNameOf);
    QString haystack;

    // Stays null when no quality is asked for. Otherwise it holds one rank for each position of
    // channels, which is why the loop below runs by index.
    const std::vector<qint8> *qualities = nullptr;
    if (minQuality > 0)
        qualities =
            &listQualities().get(channels, [](const MediaItemPtr &c) { return qint8(channelQuality(c->name)); });
    MediaList kept;
    for (std::size_t i = 0; i < channels->size(); ++i) {
        const MediaItemPtr &channel = (*channels)[i];
        if (qualities && (*qualities)[i] < minQuality)
            continue;
        if (filter.favoritesOnly() && !isFavorite(channel))
            continue;
        if (filter.guideOnly() && !hasGuide(channel))
            continue;
        if (!needsCategory) {
            kept.push_back(channel);
            continue;
        }
        // Looked up once here and shared by the three tests that follow.
        const QString category = categoryNameOf(channel);
        if (!filter.countries().isEmpty()) {
            const Country *country = countries.of(channel, category);
            // With countries chosen, a channel whose country is unknown is dropped, not let
            // through; languages work the same way.
            if (!country || !filter.countries().contains(country->code))
                continue;
        }
        if (!filter.languages().isEmpty()) {
            const Language *language = languageOfItem(channel, category);
            if (!language || !filter.languages().contains(language->code))
                continue;
        }
        if (!terms.isEmpty()) {
            // Name and category are searched as one text, so of two terms one may be found in the
            // name and the other in the category.
            haystack = normalizeSearch(channel->name + QLatin1Char(' ') + category);
            if (!containsAllTerms(haystack, terms))
                continue;
        }
        kept.push_back(channel);
    }

    switch (filter.sort()) {
    // The loop above kept the order of the given list, which is the provider's order here.
    case ChannelSort::provider:
        break;
    case ChannelSort::name:
        sortByKey(
            kept, [](const MediaItemPtr &channel) { return normalizeSearch(channel->name).toStdU16String(); }, false);
        break;
    case ChannelSort::quality:
        // The rank is worked out again from the name: the remembered ranks belong to positions in
        // channels, not in kept, and are not loaded without a quality limit.
        sortByKey(kept, [](const MediaItemPtr &channel) { return channelQuality(channel->name); }, true);
        break;
    }
    return makeList(std::move(kept));
}

std::vector<std::pair<const Country *, int>> countriesIn(const MediaList &channels,
                                                         const CategoryNameOf &categoryNameOf)
{
    ChannelCountries countries(categoryNameOf);
    std::vector<std::pair<const Country *, int>> counts;
    // Maps each country to its position in counts. A position stays right when the vector grows,
    // where a pointer to the element would not.
    QHash<const Country *, std::size_t> slot;
    for (const MediaItemPtr &channel : channels) {
        const Country *country = countries.of(channel);
        if (!country)
            continue;
        auto it = slot.constFind(country);
        if (it == slot.constEnd()) {
            // The size before the append is the new entry's position; it starts at 0 and the
            // common line below counts this first channel.
            it = slot.insert(country, counts.size());
            counts.emplace_back(country, 0);
        }
        ++counts[*it].second;
    }
    // Most channels first. The sort is stable, so equal counts stay in order of first appearance:
    // GB, FR, FR, DE gives FR 2, GB 1, DE 1.
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return counts;
}

} // namespace brintle
