/*
 * Derives what the user sees from the loaded catalog: the filtered view, lookups by key, search
 * index, category names, anime, language counts, filtered lists and a recommendation. `shown` is
 * the root; it rebuilds the view when its inputs differ from those of the last build. Most other
 * results are built on demand and remember the view they came from, so a new view object makes
 * them stale without any explicit call. Values being replaced are mostly swapped out and passed to
 * `letGo`. `releaseOutdated` drops stale results that no read has replaced yet.
 */
#include "state/shown_views.h"

#include "services/catalog/library_view.h"

#include <QStringList>

#include <utility>

namespace brintle {

namespace {

const QString kLive = QStringLiteral("live");
const QString kSeries = QStringLiteral("series");
const QString kAnime = QStringLiteral("anime");

// Indexes the three-element anime array, so the values of live, movie and series must stay within
// 0 to 2.
std::size_t kindIndex(MediaKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

ShownViews::ShownViews(Context context, BackgroundRelease *release) : m_context(std::move(context)), m_release(release)
{}

// An empty source means none is active and has no dead channels, whatever the map holds.
QSet<QString> ShownViews::deadKeysOf(const QString &source) const
{
    if (source.isEmpty())
        return {};
    return m_deadStreams.value(source);
}

QSet<QString> ShownViews::deadKeys() const
{
    return deadKeysOf(m_context.inputs().activeSource);
}

// Looks into the stored set in place, without fetching a set for each item asked about.
bool ShownViews::isDead(const MediaItem &item) const
{
    const QString source = m_context.inputs().activeSource;
    if (source.isEmpty())
        return false;
    const auto dead = m_deadStreams.constFind(source);
    return dead != m_deadStreams.constEnd() && dead->contains(item.key());
}

const CatalogPtr &ShownViews::shown()
{
    // The inputs are taken once, so the comparison and the build below work from the same
    // snapshot.
    const ShownInputs in = m_context.inputs();
    const QSet<QString> dead = deadKeysOf(in.activeSource);
    // Turning the dead filter on changes nothing until a live check finds a dead channel.
    const bool deadFilter = in.hideDead && !dead.isEmpty();
    const BuiltWith now{in.catalog, in.hideAdult, in.sortAz, deadFilter, in.kids, in.mergeDuplicates, in.generation};
    if (m_builtWith && m_builtWith->sameAs(now))
        return m_shown;

    Alternates alternates;
    // A missing catalog is replaced for the build only; the key in `now` keeps the null, so the
    // next call with no catalog still matches and does not build again.
    const CatalogPtr &catalog = in.catalog ? in.catalog : emptyCatalog();
    CatalogPtr built = buildView(catalog, alternates, m_context.channelEdits(), dead, in.hideAdult,
                                 deadFilter ? dead : QSet<QString>(), in.kids, in.mergeDuplicates, in.sortAz);
    // The new view and its alternates are complete before any member changes, so an exception from
    // the build leaves the previous state whole. All three members must change together, because
    // `m_alternates` describes `m_shown` and `m_builtWith` says what both came from.
    letGo(std::exchange(m_alternates, std::move(alternates)));
    letGo(std::exchange(m_shown, std::move(built)));
    letGo(std::exchange(m_builtWith, now));
    ++m_builds;
    return m_shown;
}

// The call to `shown` matters for its effect alone: it brings `m_alternates` up to date before the
// lookup.
MediaList ShownViews::alternatesFor(const MediaItem &item)
{
    (void)shown();
    return m_alternates.value(item.key());
}

MediaItemPtr ShownViews::byKey(const QString &key)
{
    const CatalogPtr &catalog = shown();
    // Comparing the pointers is enough, because a rebuild stores a new view in `m_shown`. Holding
    // the old view in `m_byKeyOf` also keeps its address from being reused.
    if (m_byKeyOf != catalog) {
        QHash<QString, MediaItemPtr> byKey;
        byKey.reserve(static_cast<qsizetype>(catalog->size()));
        // On equal keys the later list wins: series over movies, movies over live.
        for (const MediaListPtr &list : {catalog->live, catalog->movies, catalog->series})
            for (const MediaItemPtr &item : *list)
                byKey.insert(item->key(), item);
        letGo(std::exchange(m_byKey, std::move(byKey)));
        letGo(std::exchange(m_byKeyOf, catalog));
    }
    return m_byKey.value(key);
}

// Finds the item that stands for a key in the view, even when the key belongs to a copy folded
// under another item. If A has the alternates B and C, the reverse map holds B to A and C to A, so
// asking for B returns A. A key found in neither place gives null.
MediaItemPtr ShownViews::shownFor(const QString &key)
{
    if (MediaItemPtr item = byKey(key))
        return item;
    const CatalogPtr &catalog = shown();
    if (m_leadsOf != catalog) {
        QHash<QString, QString> leadOf;
        for (auto it = m_alternates.cbegin(); it != m_alternates.cend(); ++it)
            for (const MediaItemPtr &copy : it.value())
                leadOf.insert(copy->key(), it.key());
        m_leadOf = std::move(leadOf);
        letGo(std::exchange(m_leadsOf, catalog));
    }
    const auto lead = m_leadOf.constFind(key);
    return lead == m_leadOf.constEnd() ? MediaItemPtr() : byKey(*lead);
}

const SearchIndex &ShownViews::searchIndex()
{
    // The index is built on the first search after a view change, so changes with no search in
    // between cost nothing here.
    const CatalogPtr &catalog = shown();
    if (m_searchOf != catalog) {
        letGo(std::exchange(m_searchIndex, SearchIndex::of(*catalog)));
        letGo(std::exchange(m_searchOf, catalog));
    }
    return m_searchIndex;
}

void ShownViews::buildCategoryNames(const CatalogPtr &shown)
{
    if (m_categoriesOf == shown)
        return;
    m_liveCatNames.clear();
    m_vodCatNames.clear();
    for (const Category &category : *shown->liveCategories)
        m_liveCatNames.insert(category.id, category.name);
    // Movie and series names share one map, so the prefix keeps equal ids apart: category 5 is
    // stored as "movie:5" and "series:5". `vodCategoryName` must build its key in the same way.
    // Live names have their own map and use the bare id.
    for (const Category &category : *shown->movieCategories)
        m_vodCatNames.insert(QStringLiteral("movie:") + category.id, category.name);
    for (const Category &category : *shown->seriesCategories)
        m_vodCatNames.insert(QStringLiteral("series:") + category.id, category.name);
    letGo(std::exchange(m_categoriesOf, shown));
}

QString ShownViews::liveCategoryName(const MediaItem &item)
{
    buildCategoryNames(shown());
    return m_liveCatNames.value(item.cat);
}

QString ShownViews::vodCategoryName(const MediaItem &item)
{
    buildCategoryNames(shown());
    const QString prefix = item.kind == MediaKind::series ? QStringLiteral("series:") : QStringLiteral("movie:");
    return m_vodCatNames.value(prefix + item.cat);
}

// Returns whether anything changed, so a caller can skip its update when the same filter is set
// again.
bool ShownViews::setChannelFilter(const ChannelFilter &filter)
{
    if (filter == m_channelFilter)
        return false;
    m_channelFilter = filter;
    return true;
}

MediaListPtr ShownViews::filterChannels(const MediaListPtr &channels)
{
    return applyChannelFilter(
        channels, m_channelFilter, [this](const MediaItemPtr &item) { return liveCategoryName(*item); },
        m_context.hasGuide, m_context.isFavorite);
}

// A scope without an entry reads as the empty filter. The reference may point into the map, so it
// should not be kept across `setVodFilter`.
const VodFilter &ShownViews::vodFilter(const QString &scope) const
{
    const auto stored = m_vodFilters.find(scope);
    return stored == m_vodFilters.end() ? VodFilter::empty() : stored->second;
}

bool ShownViews::setVodFilter(const QString &scope, const VodFilter &filter)
{
    if (filter == vodFilter(scope))
        return false;
    // The empty filter is stored as no entry at all, which `vodFilter` reads back as the same
    // value.
    if (filter == VodFilter::empty())
        m_vodFilters.erase(scope);
    else
        m_vodFilters.insert_or_assign(scope, filter);
    return true;
}

MediaListPtr ShownViews::filterVod(const QString &scope, const MediaListPtr &items)
{
    const VodFilter filter = vodFilter(scope);
    // Without an active filter the very same list object goes back, so comparisons by pointer
    // still recognise it.
    if (!filter.active())
        return items;
    const auto categoryName = [this](const MediaItemPtr &item) { return vodCategoryName(*item); };
    // Favourites and progress change without a new list object: such a result is never kept.
    if (filter.favoritesOnly() || filter.unwatchedOnly())
        return applyVodFilter(items, filter, categoryName, m_context.isFavorite, m_context.isStarted);
    // One result is kept per scope. It is reused when the filter is equal and the input is the
    // same list object; a new list with equal contents is filtered again.
    const auto memo = m_vodMemos.constFind(scope);
    if (memo != m_vodMemos.constEnd() && memo->input == items && memo->filter == filter)
        return memo->result;
    MediaListPtr result = applyVodFilter(items, filter, categoryName, m_context.isFavorite, m_context.isStarted);
    letGo(m_vodMemos.take(scope));
    m_vodMemos.insert(scope, VodMemo{items, filter, result});
    return result;
}

const LanguageCounts &ShownViews::languagesFor(const QString &scope)
{
    // Held by value, unlike in the other readers: the category and anime lookups below call
    // `shown` again, and a reference would follow `m_shown` if it were replaced.
    const CatalogPtr catalog = shown();
    if (m_languagesOf != catalog) {
        m_languages.clear();
        letGo(std::exchange(m_languagesOf, catalog));
    }
    if (const auto found = m_languages.find(scope); found != m_languages.end())
        return found->second;

    const CategoryNameOf vodName = [this](const MediaItemPtr &item) { return vodCategoryName(*item); };
    LanguageCounts counts;
    if (scope == kLive) {
        counts = languagesIn(*catalog->live, [this](const MediaItemPtr &item) { return liveCategoryName(*item); });
    } else if (scope == kSeries) {
        counts = languagesIn(*catalog->series, vodName);
    } else if (scope == kAnime) {
        // The anime scope has no catalog list of its own, so the three selections are joined into
        // a temporary list for counting.
        MediaList all;
        for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            const MediaListPtr &items = animeFor(kind).items;
            all.insert(all.end(), items->begin(), items->end());
        }
        counts = languagesIn(all, vodName);
    } else {
        counts = languagesIn(*catalog->movies, vodName);
    }
    return m_languages.insert_or_assign(scope, std::move(counts)).first->second;
}

// The selections for all three kinds are computed together on the first request, so asking for the
// others on the same view costs only the index.
const AnimeSelection &ShownViews::animeFor(MediaKind kind)
{
    const CatalogPtr &catalog = shown();
    if (m_animeOf != catalog) {
        std::array<AnimeSelection, 3> anime;
        for (const MediaKind each : {MediaKind::live, MediaKind::movie, MediaKind::series})
            anime[kindIndex(each)] = animeOf(*catalog, each);
        letGo(std::exchange(m_anime, std::move(anime)));
        letGo(std::exchange(m_animeOf, catalog));
    }
    return m_anime[kindIndex(kind)];
}

// Compares list objects, not contents. The anime selections count only while they were made from
// the present view.
bool ShownViews::current(const MediaListPtr &list) const
{
    if (!m_shown)
        return false;
    if (list == m_shown->live || list == m_shown->movies || list == m_shown->series)
        return true;
    if (m_animeOf == m_shown)
        for (const AnimeSelection &anime : m_anime)
            if (list == anime.items)
                return true;
    return false;
}

void ShownViews::releaseOutdated()
{
    // This goes first, because the checks below compare with `m_shown`: once it is null, every
    // derived result counts as outdated. A change of filters or sorting alone does not clear the
    // view here; the next `shown` replaces it.
    if (m_builtWith && m_builtWith->catalog != m_context.inputs().catalog) {
        // Built from a catalog no longer loaded: the next read builds it anew anyway.
        letGo(std::exchange(m_builtWith, std::nullopt));
        letGo(std::exchange(m_shown, nullptr));
        letGo(std::exchange(m_alternates, {}));
    }
    // The null test is needed as well: when the view is null too, the two pointers would compare
    // equal.
    const auto outdated = [this](const CatalogPtr &of) { return !of || of != m_shown; };
    if (outdated(m_byKeyOf)) {
        letGo(std::exchange(m_byKey, {}));
        letGo(std::exchange(m_byKeyOf, nullptr));
    }
    if (outdated(m_leadsOf)) {
        m_leadOf.clear();
        letGo(std::exchange(m_leadsOf, nullptr));
    }
    if (outdated(m_categoriesOf)) {
        m_liveCatNames.clear();
        m_vodCatNames.clear();
        letGo(std::exchange(m_categoriesOf, nullptr));
    }
    if (outdated(m_searchOf)) {
        letGo(std::exchange(m_searchIndex, SearchIndex()));
        letGo(std::exchange(m_searchOf, nullptr));
    }
    if (outdated(m_languagesOf)) {
        m_languages.clear();
        letGo(std::exchange(m_languagesOf, nullptr));
    }
    if (outdated(m_animeOf)) {
        letGo(std::exchange(m_anime, {}));
        letGo(std::exchange(m_animeOf, nullptr));
    }
    if (outdated(m_recommendationOf)) {
        // Without the catalog held, its address may come back: the signature must not match again.
        m_recommendationSignature.clear();
        letGo(std::exchange(m_recommendation, std::nullopt));
        letGo(std::exchange(m_recommendationOf, nullptr));
    }
    // Goes last, since `current` reads the view and the anime selections cleared above. A result
    // whose input list is no longer part of them is dropped; `erase` returns the next position, so
    // only the other branch advances.
    for (auto memo = m_vodMemos.begin(); memo != m_vodMemos.end();) {
        if (current(memo->input)) {
            ++memo;
        } else {
            letGo(std::move(*memo));
            memo = m_vodMemos.erase(memo);
        }
    }
}

int ShownViews::animeCount()
{
    int count = 0;
    for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series})
        count += static_cast<int>(animeFor(kind).items->size());
    return count;
}

const std::optional<Recommendation> &ShownViews::recommendation(const QStringList &favorites,
                                                                const QHash<QString, qint64> &positions,
                                                                const MediaList &recents)
{
    const CatalogPtr &catalog = shown();
    QStringList recentKeys;
    recentKeys.reserve(static_cast<qsizetype>(recents.size()));
    for (const MediaItemPtr &item : recents)
        recentKeys.append(item->key());
    // Joins the view's address in hex, the recent keys in order and two counts. Recents a and b
    // with 3 favourites and 5 positions end in "|a,b|3|5". Reordering the recents therefore
    // computes a new recommendation.
    const QString signature = QString::number(reinterpret_cast<quintptr>(catalog.get()), 16) + QLatin1Char('|')
        + recentKeys.join(QLatin1Char(',')) + QLatin1Char('|') + QString::number(favorites.size()) + QLatin1Char('|')
        + QString::number(positions.size());
    // The signature decides, not the result, so an outcome of no recommendation is kept too and
    // not computed again at each call.
    if (signature != m_recommendationSignature) {
        m_recommendationSignature = signature;
        const QSet<QString> myList(favorites.begin(), favorites.end());
        letGo(std::exchange(m_recommendation, recommend(*catalog, myList, positions, recents)));
        // Holding the view keeps its address taken while the signature that contains it is stored.
        letGo(std::exchange(m_recommendationOf, catalog));
    }
    return m_recommendation;
}

} // namespace brintle
