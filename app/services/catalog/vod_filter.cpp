/*
 * Turns a film or series list into the narrowed and ordered list that a filter asks for. The facts
 * needed from an item's name and rating text are worked out once per item and cached, and a second
 * memo lines them up with a list, so repeated filtering compares ready values instead of parsing
 * text. Both caches are function statics that all callers share. applyVodFilter tests these facts
 * first, then the callers' predicates, then language and text, which need the category name, and
 * finally sorts what is left.
 */
#include "services/catalog/vod_filter.h"

#include "services/catalog/item_cache.h"
#include "services/catalog/search.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The last run of exactly four digits reading 1930 to 2039: a year that is not part of a
// longer number.
std::optional<int> lastYear(QStringView name)
{
    std::optional<int> year;
    qsizetype i = 0;
    while (i < name.size()) {
        if (!isDigit(name[i])) {
            ++i;
            continue;
        }
        // The whole run is consumed before its length is checked, so "12024" gives nothing instead
        // of 2024. A later hit replaces an earlier one: "2012 (2009)" gives 2009, while in "2049
        // (2017)" the first number is out of range and 2017 is taken.
        const qsizetype start = i;
        while (i < name.size() && isDigit(name[i]))
            ++i;
        if (i - start != 4)
            continue;
        const int value = name.mid(start, 4).toInt();
        if (value >= 1930 && value <= 2039)
            year = value;
    }
    return year;
}

// Providers rate on 0-10 or on 0-100.
double ratingFrom(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    bool ok = false;
    double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // "85" becomes 8.5, while "7.5" and "10" stay as they are.
    return value > 10 ? value / 10 : value;
}

ItemCache<VodMeta> &metaCache()
{
    static ItemCache<VodMeta> cache;
    return cache;
}

// The metas of a list's items in list order: the per-item cache entries live as long as
// their items, which the list holds.
ListMemo<const VodMeta *> &listMetas()
{
    static ListMemo<const VodMeta *> memo;
    return memo;
}

} // namespace

QString toString(Era era)
{
    // Indexed by the enum's value, so the names must stay in the order of Era's declaration.
    static const char *const names[] = {"any", "y2020", "y2010", "y2000", "older"};
    return QStringLiteral("Era.") + QLatin1String(names[static_cast<int>(era)]);
}

QString toString(VodSort sort)
{
    // Must follow the order of VodSort's declaration in the same way.
    static const char *const names[] = {"provider", "name", "rating", "newest"};
    return QStringLiteral("VodSort.") + QLatin1String(names[static_cast<int>(sort)]);
}

bool inEra(Era era, int year)
{
    // The decades include both ends: 2019 belongs to y2010 and 2020 to y2020. With no default
    // branch, a compiler can warn when a new era is not handled.
    switch (era) {
    case Era::y2020:
        return year >= 2020;
    case Era::y2010:
        return year >= 2010 && year <= 2019;
    case Era::y2000:
        return year >= 2000 && year <= 2009;
    case Era::older:
        return year <= 1999;
    case Era::any:
        break;
    }
    return true;
}

VodMeta computeVodMeta(const MediaItem &item)
{
    return {normalizeSearch(item.name), lastYear(item.name), ratingFrom(item.rating)};
}

// Answers a reference into the cache entry, not a copy, so a caller must keep the item alive while
// reading it.
const VodMeta &metaOf(const MediaItemPtr &item)
{
    return metaCache().get(item, computeVodMeta);
}

std::optional<int> yearOf(const MediaItemPtr &item)
{
    return metaOf(item).year;
}

double ratingOf(const MediaItemPtr &item)
{
    return metaOf(item).rating;
}

const VodFilter &VodFilter::empty()
{
    static const VodFilter filter;
    return filter;
}

// A change left unset keeps the current value. A change set to an empty text or an empty language
// set is still a change, and clears that field.
VodFilter VodFilter::copyWith(const Changes &changes) const
{
    VodFilter next = *this;
    next.m_text = changes.text.value_or(m_text);
    next.m_minRating = changes.minRating.value_or(m_minRating);
    next.m_era = changes.era.value_or(m_era);
    next.m_languages = changes.languages.value_or(m_languages);
    next.m_favoritesOnly = changes.favoritesOnly.value_or(m_favoritesOnly);
    next.m_unwatchedOnly = changes.unwatchedOnly.value_or(m_unwatchedOnly);
    next.m_sort = changes.sort.value_or(m_sort);
    return next;
}

// Counts the kinds of narrowing in use, from 0 to 6. Text of blanks alone counts as none and
// several languages count once: "dune" with two languages and favorites only gives 3. The sort
// order is left out, which is why active() tests it separately.
int VodFilter::count() const
{
    return int(!m_text.trimmed().isEmpty()) + int(m_minRating > 0) + int(m_era != Era::any)
        + int(!m_languages.isEmpty()) + int(m_favoritesOnly) + int(m_unwatchedOnly);
}

size_t qHash(const VodFilter &filter, size_t seed) noexcept
{
    // 0.0 and -0.0 are equal ratings and must hash alike.
    const double rating = filter.minRating() == 0 ? 0.0 : filter.minRating();
    // Takes in the same members that operator== compares; filters that are equal must hash alike.
    return qHashMulti(seed, filter.text(), rating, static_cast<int>(filter.era()), filter.languages(),
                      filter.favoritesOnly(), filter.unwatchedOnly(), static_cast<int>(filter.sort()));
}

MediaListPtr applyVodFilter(const MediaListPtr &items, const VodFilter &filter, const CategoryNameOf &categoryNameOf,
                            const ItemTest &isFavorite, const ItemTest &isStarted)
{
    // Blank text alone does not make a filter active, but a sort order alone does. Past this point
    // the list is dereferenced and must not be null.
    if (!filter.active())
        return items;

    const QStringList terms = filterTerms(filter.text());
    CategoryNames names(categoryNameOf);
    // The normalised form of each category name met so far, so a category shared by many items is
    // normalised once per call.
    QHash<QString, QString> normalisedNames;
    QString haystack;

    const std::vector<const VodMeta *> &metas =
        listMetas().get(items, [](const MediaItemPtr &item) { return &metaOf(item); });
    MediaList kept;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const MediaItemPtr &item = (*items)[i];
        const VodMeta &meta = *metas[i];
        // An unrated item has rating 0 and so fails any minimum above 0.
        if (filter.minRating() > 0 && meta.rating < filter.minRating())
            continue;
        // A name without a year fits no era but any.
        if (filter.era() != Era::any && (!meta.year || !inEra(filter.era(), *meta.year)))
            continue;
        if (filter.favoritesOnly() && !isFavorite(item))
            continue;
        if (filter.unwatchedOnly() && isStarted(item))
            continue;
        if (!filter.languages().isEmpty()) {
            const Language *language = languageOfItem(item, names.of(item));
            // Once a language is chosen, items whose language is not found are dropped too.
            if (!language || !filter.languages().contains(language->code))
                continue;
        }
        if (!terms.isEmpty()) {
            const QString &category = names.of(item);
            auto norm = normalisedNames.constFind(category);
            if (norm == normalisedNames.constEnd())
                norm = normalisedNames.insert(category, normalizeSearch(category));
            // Terms may be met by the name and the category together: "dune" in a category "drama"
            // is searched as "dune drama". The space keeps the end of one from joining the start
            // of the other.
            haystack = meta.norm;
            haystack += QLatin1Char(' ');
            haystack += *norm;
            if (!containsAllTerms(haystack, terms))
                continue;
        }
        kept.push_back(item);
    }

    // The provider's order is the order in which kept was filled, so it needs no sort.
    switch (filter.sort()) {
    case VodSort::provider:
        break;
    case VodSort::name:
        sortByKey(kept, [](const MediaItemPtr &item) { return u16view(metaOf(item).norm); }, false);
        break;
    case VodSort::rating:
        sortByKey(kept, [](const MediaItemPtr &item) { return metaOf(item).rating; }, true);
        break;
    case VodSort::newest:
        // Undated names take the key 0, which is below any year lastYear can find.
        sortByKey(kept, [](const MediaItemPtr &item) { return metaOf(item).year.value_or(0); }, true);
        break;
    }
    return makeList(std::move(kept));
}

} // namespace brintle
