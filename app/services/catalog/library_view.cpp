#include "services/catalog/library_view.h"

#include "services/catalog/search.h"
#include "services/memory/big_buffer.h"

#include <QMutex>
#include <QRegularExpression>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <string_view>

namespace brintle {

namespace {

// \b in these patterns is the ASCII word boundary (PCRE2 without Unicode properties).
const QRegularExpression &kidsPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((\bkids?\b|child|cartoon|animat|famil|junior|toddler|disney|nick))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &adultPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((\badult\b|\bxxx\b|\bporn|\b18\s*\+|\berotic|\bsex\b))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Sorts by the lower-case name, by UTF-16 code unit. Names with characters beyond ASCII
// are lowered once into copies; all others are lowered while compared, reading the
// item's own text. The first twenty lowered units of every name are packed into the
// sort key, so that most comparisons never touch the texts.
template<typename T, typename NameOf>
void sortByName(std::vector<T> &values, NameOf nameOf)
{
    constexpr qsizetype kHeads = 5; // 20 code units
    struct SortKey {
        std::array<quint64, kHeads> head;
        const char16_t *text;
        quint32 length;
        quint32 index;
    };
    std::vector<QString> loweredCopies;
    std::vector<SortKey, BigBufferAllocator<SortKey>> keys(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i + 8 < values.size())
            __builtin_prefetch(nameOf(values[i + 8]).constData());
        QStringView name = nameOf(values[i]);
        if (!std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 128; })) {
            loweredCopies.push_back(name.toString().toLower());
            name = loweredCopies.back();
        }
        SortKey &key = keys[i];
        key = {{}, name.utf16(), static_cast<quint32>(name.size()), static_cast<quint32>(i)};
        const qsizetype packed = std::min<qsizetype>(name.size(), kHeads * 4);
        for (qsizetype c = 0; c < packed; ++c)
            key.head[std::size_t(c / 4)] |= quint64(asciiLower(name[c].unicode())) << (16 * (3 - c % 4));
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const quint32 common = std::min(a.length, b.length);
        for (quint32 c = kHeads * 4; c < common; ++c) {
            const char16_t ca = asciiLower(a.text[c]);
            const char16_t cb = asciiLower(b.text[c]);
            if (ca != cb)
                return ca < cb;
        }
        if (a.length != b.length)
            return a.length < b.length;
        return a.index < b.index;
    });
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const SortKey &key : keys)
        sorted.push_back(std::move(values[key.index]));
    values = std::move(sorted);
}

QSet<QString> blockedIds(const CategoryList &categories, bool hideAdult, bool kids)
{
    QSet<QString> blocked;
    if (!hideAdult && !kids)
        return blocked;
    for (const Category &category : categories) {
        if (isAdultCategory(category.name) || (kids && !kidsPattern().match(category.name).hasMatch()))
            blocked.insert(category.id);
    }
    return blocked;
}

// Facts about one loaded list that do not depend on the view's rules, worked out once
// per list object: rebuilding the view after an edit or a settings change then costs a
// walk over the list instead of a sort and a grouping of every name. Lists are
// immutable, so a fact stays true as long as its list object lives.
struct ListFacts {
    std::weak_ptr<const MediaList> list;
    const MediaList *address = nullptr;
    std::vector<quint32> nameOrder; // positions sorted by lower-case name
    std::vector<quint32> groupIds;  // duplicate groups of live channels
};

class ListFactsCache
{
public:
    // The facts of a list, new or remembered; at most a few lists are kept.
    std::shared_ptr<ListFacts> of(const MediaListPtr &list)
    {
        QMutexLocker lock(&m_mutex);
        std::erase_if(m_entries, [](const std::shared_ptr<ListFacts> &facts) { return facts->list.expired(); });
        for (const std::shared_ptr<ListFacts> &facts : m_entries) {
            if (facts->address == list.get() && facts->list.lock() == list)
                return facts;
        }
        if (m_entries.size() >= kKept)
            m_entries.erase(m_entries.begin());
        auto facts = std::make_shared<ListFacts>();
        facts->list = list;
        facts->address = list.get();
        m_entries.push_back(facts);
        return facts;
    }

private:
    static constexpr std::size_t kKept = 6;
    QMutex m_mutex;
    std::vector<std::shared_ptr<ListFacts>> m_entries;
};

ListFactsCache &listFacts()
{
    static ListFactsCache cache;
    return cache;
}

std::vector<quint32> nameOrder(const MediaList &list)
{
    std::vector<quint32> order(list.size());
    std::iota(order.begin(), order.end(), 0u);
    sortByName(order, [&list](quint32 at) -> const QString & { return list[at]->name; });
    return order;
}

// Workers for the first view of newly loaded lists, apart from the global pool so that
// a long parse running there never holds the view up.
QThreadPool &factsPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// The A-Z order of one list, worked out on a worker or, when no worker has taken it up
// by the time it is needed, on the thread that needs it.
class NameOrderJob : public QRunnable
{
public:
    explicit NameOrderJob(MediaListPtr list) : m_list(std::move(list)) { setAutoDelete(false); }

    void run() override
    {
        m_order = nameOrder(*m_list);
        m_done.release();
    }

    std::vector<quint32> result()
    {
        if (factsPool().tryTake(this))
            run();
        m_done.acquire();
        return std::move(m_order);
    }

private:
    MediaListPtr m_list;
    std::vector<quint32> m_order;
    QSemaphore m_done;
};

// Works out what the lists do not know yet: the A-Z order of each list when sorting, and
// the duplicate groups of the live list when merging. Big film and series lists are
// sorted on workers while this thread does the live list.
void prepareFacts(const Catalog &catalog, ListFacts &live, ListFacts &movies, ListFacts &series, bool sortAz,
                  bool mergeDuplicates)
{
    constexpr std::size_t kWorthAWorker = 20'000;
    std::vector<std::pair<ListFacts *, std::unique_ptr<NameOrderJob>>> pending;
    if (sortAz) {
        for (const auto &[facts, list] : {std::pair{&movies, catalog.movies}, std::pair{&series, catalog.series}}) {
            if (facts->nameOrder.size() == list->size())
                continue;
            if (list->size() >= kWorthAWorker) {
                auto job = std::make_unique<NameOrderJob>(list);
                factsPool().start(job.get());
                pending.emplace_back(facts, std::move(job));
            } else {
                facts->nameOrder = nameOrder(*list);
            }
        }
        if (live.nameOrder.size() != catalog.live->size())
            live.nameOrder = nameOrder(*catalog.live);
    }
    if (mergeDuplicates && live.groupIds.size() != catalog.live->size())
        live.groupIds = channelGroupIds(*catalog.live);
    for (auto &[facts, job] : pending)
        facts->nameOrder = job->result();
}

// The positions in a loaded list of the items that the view keeps, in order, sorted
// when asked. Sorting the whole list once and filtering the sorted order gives the same
// order as filtering first, because equal names keep their list order either way.
struct ItemRules {
    const QSet<QString> &hiddenKeys;
    bool kids;
    bool sortAz;
};

std::vector<quint32> keptPositions(const MediaListPtr &items, const CategoryList &categories,
                                   const QSet<QString> &blocked, const ItemRules &rules, const ListFacts &facts)
{
    std::vector<quint32> kept;
    kept.reserve(items->size());
    const bool filter = !blocked.isEmpty() || !rules.hiddenKeys.isEmpty() || rules.kids;
    QSet<QString> listed;
    if (rules.kids) {
        for (const Category &category : categories)
            listed.insert(category.id);
    }
    auto keep = [&](quint32 at) {
        if (filter) {
            const MediaItem &item = *(*items)[at];
            if (rules.kids && !listed.contains(item.cat))
                return;
            if (!blocked.isEmpty() && blocked.contains(item.cat))
                return;
            if (!rules.hiddenKeys.isEmpty() && rules.hiddenKeys.contains(item.key()))
                return;
        }
        kept.push_back(at);
    };
    if (rules.sortAz) {
        for (quint32 at : facts.nameOrder)
            keep(at);
    } else {
        for (quint32 at = 0; at < items->size(); ++at)
            keep(at);
    }
    return kept;
}

MediaList itemsAt(const MediaList &items, const std::vector<quint32> &positions)
{
    MediaList picked;
    picked.reserve(positions.size());
    for (quint32 at : positions)
        picked.push_back(items[at]);
    return picked;
}

CategoryList keptCategories(const CategoryList &categories, const QSet<QString> &blocked, bool sortAz)
{
    CategoryList kept;
    kept.reserve(categories.size());
    for (const Category &category : categories) {
        if (!blocked.contains(category.id))
            kept.push_back(category);
    }
    if (sortAz)
        sortByName(kept, [](const Category &category) -> const QString & { return category.name; });
    return kept;
}

} // namespace

bool isAdultCategory(const QString &name)
{
    return adultPattern().match(name).hasMatch();
}

bool isKidsCategory(const QString &name)
{
    return kidsPattern().match(name).hasMatch() && !isAdultCategory(name);
}

CatalogPtr buildView(const CatalogPtr &catalog, Alternates &alternates, const ChannelEdits &edits,
                     const QSet<QString> &deadKeys, bool hideAdult, const QSet<QString> &hiddenKeys, bool kids,
                     bool mergeDuplicates, bool sortAz)
{
    if (!hideAdult && !sortAz && hiddenKeys.isEmpty() && !kids && !mergeDuplicates && edits.isEmpty())
        return catalog;

    const QSet<QString> liveBlocked = blockedIds(*catalog->liveCategories, hideAdult, kids);
    const QSet<QString> movieBlocked = blockedIds(*catalog->movieCategories, hideAdult, kids);
    const QSet<QString> seriesBlocked = blockedIds(*catalog->seriesCategories, hideAdult, kids);
    const ItemRules rules{hiddenKeys, kids, sortAz};

    const std::shared_ptr<ListFacts> liveFacts = listFacts().of(catalog->live);
    const std::shared_ptr<ListFacts> movieFacts = listFacts().of(catalog->movies);
    const std::shared_ptr<ListFacts> seriesFacts = listFacts().of(catalog->series);
    {
        // Facts are filled once and only read afterwards; views built on several threads
        // at once must not fill the same one twice.
        static QMutex filling;
        QMutexLocker lock(&filling);
        prepareFacts(*catalog, *liveFacts, *movieFacts, *seriesFacts, sortAz, mergeDuplicates);
    }

    const std::vector<quint32> livePositions =
        keptPositions(catalog->live, *catalog->liveCategories, liveBlocked, rules, *liveFacts);
    MediaList live = itemsAt(*catalog->live, livePositions);
    if (mergeDuplicates) {
        std::vector<quint32> groupIds;
        groupIds.reserve(livePositions.size());
        for (quint32 at : livePositions)
            groupIds.push_back(liveFacts->groupIds[at]);
        MergedChannels merged = mergeGroupedChannels(live, groupIds, deadKeys);
        live = std::move(merged.channels);
        alternates.insert(merged.alternates);
    }
    MediaListPtr shownLive = makeList(std::move(live));
    if (!edits.isEmpty())
        shownLive = applyChannelEdits(shownLive, edits);

    auto result = std::make_shared<Catalog>();
    result->liveCategories =
        std::make_shared<const CategoryList>(keptCategories(*catalog->liveCategories, liveBlocked, sortAz));
    result->movieCategories =
        std::make_shared<const CategoryList>(keptCategories(*catalog->movieCategories, movieBlocked, sortAz));
    result->seriesCategories =
        std::make_shared<const CategoryList>(keptCategories(*catalog->seriesCategories, seriesBlocked, sortAz));
    result->live = std::move(shownLive);
    auto vod = [&](const MediaListPtr &items, const CategoryList &categories, const QSet<QString> &blocked,
                   const ListFacts &facts) {
        return makeList(itemsAt(*items, keptPositions(items, categories, blocked, rules, facts)));
    };
    result->movies = vod(catalog->movies, *catalog->movieCategories, movieBlocked, *movieFacts);
    result->series = vod(catalog->series, *catalog->seriesCategories, seriesBlocked, *seriesFacts);
    result->guideUrl = catalog->guideUrl;
    return result;
}

} // namespace brintle
