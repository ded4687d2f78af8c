/*
 * Finds the catalog items that fit a sentence made of a kind, a mood, a rating and an era, or just
 * counts them. Each list is reduced to small facts sorted by rating, which a memo keeps, so
 * another sentence on the same catalog only has to scan them again. Moods come from running
 * regular expressions over category, name and plot, the costly step the caches save. The interface
 * thread's memo also uses per-item caches shared through statics, while other memos compute from
 * the item itself.
 */
#include "services/curated/madlib.h"

#include "services/catalog/item_cache.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace brintle {

namespace {

struct MoodRow {
    const char *label;
    const char *pattern;
};

// Row i describes the mood with value i.
constexpr MoodRow kMoods[MadMood::count] = {
    {.label = "anything", .pattern = ""},
    {.label = "funny", .pattern = "(comed|funny|humou?r|sitcom|laugh)"},
    {.label = "exciting", .pattern = R"((action|adventure|thriller|crime|war\b|western))"},
    {.label = "scary", .pattern = "(horror|scary|terror|haunt|slasher|ghost)"},
    {.label = "moving", .pattern = "(drama|romanc|love|biograph)"},
    {.label = "mind-bending", .pattern = "(sci-?fi|science fiction|fantasy|mystery|space)"},
    {.label = "family friendly", .pattern = R"((famil|kids?\b|child|animat|cartoon|disney))"},
    {.label = "true", .pattern = R"((documentar|docu\b|nature|history|biograph|true story|real life))"},
};

QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression regex(pattern, QRegularExpression::CaseInsensitiveOption);
    // Compiled now, so threads that match at once never compile it together.
    regex.optimize();
    return regex;
}

// The moods' patterns, index i for mood i; any's stays empty.
const std::array<QRegularExpression, MadMood::count> &moodRegexes()
{
    // A function static is initialised once even when several threads arrive together, and is only
    // read afterwards.
    static const std::array<QRegularExpression, MadMood::count> all = [] {
        std::array<QRegularExpression, MadMood::count> regexes;
        for (int i = 1; i < MadMood::count; ++i)
            regexes[std::size_t(i)] = compiled(QLatin1String(kMoods[i].pattern));
        return regexes;
    }();
    return all;
}

// Every mood's pattern as one: most texts match none, which one match tells.
const QRegularExpression &anyMood()
{
    static const QRegularExpression regex = [] {
        QStringList alternatives;
        // The mood any is left out: its empty pattern would match every text and make the quick
        // test useless. The group keeps each pattern whole inside the joined one.
        for (int i = 1; i < MadMood::count; ++i)
            alternatives.append(QStringLiteral("(?:%1)").arg(QLatin1String(kMoods[i].pattern)));
        return compiled(alternatives.join(QLatin1Char('|')));
    }();
    return regex;
}

using MoodBits = quint8;

// Mood value 1 gives 1, value 2 gives 2, value 4 gives 8. Must not be called with any, whose value
// 0 would shift by -1. MoodBits has eight bits, which limits how many moods can be added.
constexpr MoodBits bitOf(MadMood mood)
{
    return MoodBits(1u << (int(mood) - 1));
}

// The moods found in a text, leaving out those already known.
MoodBits moodsIn(const QString &text, MoodBits known)
{
    MoodBits found = 0;
    // The joined pattern is tried first, so a text without any mood costs one match instead of one
    // per mood.
    if (text.isEmpty() || !anyMood().match(text).hasMatch())
        return found;
    for (int i = 1; i < MadMood::count; ++i) {
        const MoodBits bit = bitOf(MadMood::Value(i));
        // A mood already known is not searched for again. The result holds just the new ones,
        // which the caller adds to its own.
        if (!(known & bit) && moodRegexes()[std::size_t(i)].match(text).hasMatch())
            found |= bit;
    }
    return found;
}

// An item's moods: found in its category name, or else its name, or else its plot. Category
// names repeat, so theirs are worked out once per name.
class MoodFinder
{
public:
    explicit MoodFinder(const CategoryNameOf &categoryNameOf) : m_names(categoryNameOf) {}

    MoodBits of(const MediaItemPtr &item)
    {
        const QString &category = m_names.of(item);
        auto known = m_categoryMoods.constFind(category);
        // insert answers the new entry's iterator, so known is valid on both paths.
        if (known == m_categoryMoods.constEnd())
            known = m_categoryMoods.insert(category, moodsIn(category, 0));
        // The sources add up: a category "Comedy" gives funny, and a plot with "ghost" adds scary
        // to it. Each later text is searched only for the moods still missing.
        MoodBits moods = *known;
        moods |= moodsIn(item->name, moods);
        if (const std::optional<QString> &plot = item->plot)
            moods |= moodsIn(*plot, moods);
        return moods;
    }

private:
    CategoryNames m_names;
    QHash<QString, MoodBits> m_categoryMoods;
};

// What a sentence reads of one item, kept per list in rating order.
struct Packed {
    double rating = 0;    // metaOf's: 0 to 10, 0 for none
    quint32 position = 0; // in its list
    qint16 year = 0;      // 0 for none
    MoodBits moods = 0;
    bool live = false;
};

// The part of Packed that does not depend on a list, so it can be cached per item and reused when
// the item turns up in another list.
struct ItemFacts {
    double rating = 0;
    qint16 year = 0;
    MoodBits moods = 0;
};

// Best rated first, then in list order.
void orderByRating(std::vector<Packed> &facts)
{
    // Positions are noted before sorting, as they are the way back from a fact to its item in the
    // list.
    for (std::size_t i = 0; i < facts.size(); ++i)
        facts[i].position = quint32(i);
    std::ranges::sort(facts, [](const Packed &a, const Packed &b) {
        if (a.rating != b.rating)
            return a.rating > b.rating;
        return a.position < b.position;
    });
}

// Whether an item fits each part of the sentence that is not any. Live channels fail every rating
// demand whatever their own rating, and an item without a year fails every era demand. The test
// for the mood any comes before bitOf, which cannot take it.
bool keeps(const MadSentence &sentence, const Packed &facts)
{
    if (sentence.rating() != MadRating::any && (facts.live || facts.rating < sentence.rating().minimum()))
        return false;
    if (sentence.era() != Era::any && (facts.year == 0 || !inEra(sentence.era(), facts.year)))
        return false;
    return sentence.mood() == MadMood::any || (facts.moods & bitOf(sentence.mood()));
}

// The lists a kind word reads, in pool order.
std::vector<const MediaListPtr *> poolOf(MadKind kind, const Catalog &catalog)
{
    // The pointers answered lead into the catalog, which must outlive the result.
    switch (MadKind::Value(kind)) {
    case MadKind::movie:
        return {&catalog.movies};
    case MadKind::series:
        return {&catalog.series};
    case MadKind::live:
        return {&catalog.live};
    case MadKind::any:
        break;
    }
    return {&catalog.movies, &catalog.series, &catalog.live};
}

} // namespace

struct MadlibMemo::Impl {
    // Whether factsOf goes through the static caches behind cachedFacts and metaOf, which are
    // common to the whole process. Without it, item facts are computed afresh and kept only in
    // this memo's lists.
    bool interfaceThread = false;
    // The shown catalog's three lists and those of one catalog before it.
    ListMemo<Packed, 6> lists;

    // The reference leads into a memo slot that a later call for another list may reuse, so it
    // should be read before the next call.
    const std::vector<Packed> &factsOf(const MediaListPtr &list, MoodFinder &moods)
    {
        return lists.get(
            list,
            [&](const MediaItemPtr &item) {
                const ItemFacts facts = interfaceThread ? cachedFacts(item, moods) : computeFacts(item, moods);
                // The position is set by orderByRating, which knows the place of each fact in the
                // finished vector.
                return Packed{.rating = facts.rating,
                              .position = 0,
                              .year = facts.year,
                              .moods = facts.moods,
                              .live = item->kind == MediaKind::live};
            },
            orderByRating);
    }

    // Uses computeVodMeta instead of metaOf, to stay out of the shared cache. The year fits a
    // qint16, since it lies between 1930 and 2039 or is 0.
    static ItemFacts computeFacts(const MediaItemPtr &item, MoodFinder &moods)
    {
        const VodMeta meta = computeVodMeta(*item);
        return {.rating = meta.rating, .year = qint16(meta.year.value_or(0)), .moods = moods.of(item)};
    }

    static ItemFacts cachedFacts(const MediaItemPtr &item, MoodFinder &moods)
    {
        static ItemCache<ItemFacts> cache;
        // The item passed to the function is ignored, because metaOf and the mood finder need the
        // shared pointer.
        return cache.get(item, [&](const MediaItem &) {
            const VodMeta &meta = metaOf(item);
            return ItemFacts{.rating = meta.rating, .year = qint16(meta.year.value_or(0)), .moods = moods.of(item)};
        });
    }
};

// A memo made without an argument stays off the shared per-item caches.
MadlibMemo::MadlibMemo() : MadlibMemo(false) {}

MadlibMemo::MadlibMemo(bool interfaceThread) : m_impl(std::make_unique<Impl>())
{
    m_impl->interfaceThread = interfaceThread;
}

// Defaulted here, where Impl is a complete type, as the unique_ptr needs that to delete it.
MadlibMemo::~MadlibMemo() = default;

MediaList MadlibMemo::matches(const MadSentence &sentence, const Catalog &catalog, const CategoryNameOf &categoryNameOf)
{
    const std::vector<const MediaListPtr *> pool = poolOf(sentence.kind(), catalog);
    MoodFinder moods(categoryNameOf);
    // Each list's matches, best rated first. Copied out of the memo: reading the next list may
    // reuse the slot of this one.
    struct Hit {
        double rating;
        quint32 position;
    };
    struct Kept {
        const MediaList *list = nullptr;
        std::vector<Hit> hits;
        std::size_t next = 0;
    };
    std::vector<Kept> kept;
    std::size_t total = 0;
    for (const MediaListPtr *list : pool) {
        // A missing or empty list is left out before the memo is asked.
        if (!*list || (*list)->empty())
            continue;
        // This reference is good only until the next emplace_back, which may move the entries; it
        // is not used beyond this pass.
        Kept &entry = kept.emplace_back();
        entry.list = list->get();
        for (const Packed &facts : m_impl->factsOf(*list, moods)) {
            if (keeps(sentence, facts))
                entry.hits.push_back({facts.rating, facts.position});
        }
        total += entry.hits.size();
    }

    // Merged by rating; on equal ratings the list earlier in the pool goes first.
    MediaList matched;
    matched.reserve(total);
    // Each round takes the best of the lists' next hits: movies rated 9 and 7 with series rated 8
    // and 7 give movie 9, series 8, movie 7, series 7. While fewer than total items are out, some
    // list still has a hit, so best is set before it is used.
    while (matched.size() < total) {
        Kept *best = nullptr;
        for (Kept &entry : kept) {
            if (entry.next < entry.hits.size()
                && (!best || entry.hits[entry.next].rating > best->hits[best->next].rating))
                best = &entry;
        }
        matched.push_back((*best->list)[best->hits[best->next].position]);
        ++best->next;
    }
    return matched;
}

// The same test as in matches, without collecting or merging, so the number equals the size of the
// list that matches would answer.
std::size_t MadlibMemo::count(const MadSentence &sentence, const Catalog &catalog, const CategoryNameOf &categoryNameOf)
{
    MoodFinder moods(categoryNameOf);
    std::size_t total = 0;
    for (const MediaListPtr *list : poolOf(sentence.kind(), catalog)) {
        if (*list && !(*list)->empty())
            total += std::size_t(std::ranges::count_if(m_impl->factsOf(*list, moods),
                                                       [&](const Packed &facts) { return keeps(sentence, facts); }));
    }
    return total;
}

const std::array<MadKind, MadKind::count> &MadKind::values()
{
    static constexpr std::array<MadKind, count> all{movie, series, live, any};
    return all;
}

QString MadKind::label() const
{
    // Indexed by the value, so the labels must follow the enum's order.
    static const char *const labels[count] = {"movie", "series", "live channel", "anything"};
    return QString::fromLatin1(labels[m_value]);
}

const std::array<MadMood, MadMood::count> &MadMood::values()
{
    static constexpr std::array<MadMood, count> all{any,    funny,       exciting,       scary,
                                                    moving, mindBending, familyFriendly, true_};
    return all;
}

QString MadMood::label() const
{
    return QString::fromLatin1(kMoods[m_value].label);
}

QString MadMood::pattern() const
{
    return QString::fromLatin1(kMoods[m_value].pattern);
}

// Null for any, which callers must check. Otherwise the pointer leads into the static table and
// must not be deleted.
const QRegularExpression *MadMood::regex() const
{
    return m_value == any ? nullptr : &moodRegexes()[std::size_t(m_value)];
}

const std::array<MadRating, MadRating::count> &MadRating::values()
{
    static constexpr std::array<MadRating, count> all{any, good, great};
    return all;
}

QString MadRating::label() const
{
    static const char *const labels[count] = {"any rating", "well rated", "top rated"};
    return QString::fromLatin1(labels[m_value]);
}

double MadRating::minimum() const
{
    // In step with the labels: "well rated" asks for 7.0 and "top rated" for 8.0, on the 0 to 10
    // scale of VodMeta. A provider's "82" is read as 8.2 and passes both.
    static constexpr double minimums[count] = {0, 7.0, 8.0};
    return minimums[m_value];
}

// Parts left unset keep their current value, so one word of the sentence can be changed alone.
MadSentence MadSentence::copyWith(const Changes &changes) const
{
    return {changes.kind.value_or(m_kind), changes.mood.value_or(m_mood), changes.rating.value_or(m_rating),
            changes.era.value_or(m_era)};
}

// One memo for the whole process. Reading it can replace its slots, so calls must not overlap;
// work on another thread needs a memo of its own.
MadlibMemo &MadlibMemo::interfaceMemo()
{
    static MadlibMemo memo(true);
    return memo;
}

// Shares its memo with madlibCount, so counting first and then listing the same catalog reuses the
// sorted facts.
MediaList madlibMatches(const MadSentence &sentence, const Catalog &catalog, const CategoryNameOf &categoryNameOf)
{
    return MadlibMemo::interfaceMemo().matches(sentence, catalog, categoryNameOf);
}

std::size_t madlibCount(const MadSentence &sentence, const Catalog &catalog, const CategoryNameOf &categoryNameOf)
{
    return MadlibMemo::interfaceMemo().count(sentence, catalog, categoryNameOf);
}

} // namespace brintle
