/*
 * Recommends library titles that resemble what the user watched, saved or started. The keys of
 * those titles are resolved to library items and become weighted seeds, whose categories and title
 * words are summed into a taste. Each library item that is not a seed is then scored against that
 * taste, with its rating as a smaller addition, and the best are returned with a reason drawn from
 * the history. Word lists are views into a caller's buffer, so a buffer has to stay unchanged for
 * as long as its words are used.
 */
#include "services/metadata/recommend.h"

#include "services/catalog/search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace brintle {

namespace {

// Words too general in titles to show taste. Shorter ones need no entry, as keepWord() already
// drops everything under four characters.
constexpr std::array<std::u16string_view, 12> kStopWords{u"part", u"season", u"episode", u"movie", u"film", u"series",
                                                         u"show", u"from",   u"that",    u"this",  u"with", u"into"};
constexpr qsizetype kMinWordLength = 4;
constexpr double kMyListWeight = 2;
constexpr double kProgressWeight = 1;
// A category match gives at most 4 and a word match more than 3 and at most 6, so both together
// reach 10 before the rating is added.
constexpr double kCategoryScore = 4;
constexpr double kWordBase = 3;
constexpr double kWordCap = 3;

bool isNumber(QStringView word)
{
    bool ok = false;
    static_cast<void>(word.toLongLong(&ok, 10));
    return ok;
}

bool keepWord(QStringView word)
{
    // Numbers go too, so two films do not count as alike for sharing "2049".
    if (word.size() < kMinWordLength || isNumber(word))
        return false;
    const std::u16string_view view(reinterpret_cast<const char16_t *>(word.utf16()), std::size_t(word.size()));
    return std::find(kStopWords.begin(), kStopWords.end(), view) == kStopWords.end();
}

// The kept words of a text, each once, as views into `buffer`, which it overwrites.
void wordsOf(const QString &text, std::u16string &buffer, std::vector<QStringView> &words)
{
    buffer.clear();
    // Views from an earlier call point into the buffer's old text, so they go with it.
    words.clear();
    appendNormalizedSearch(text, buffer);
    const QStringView all(buffer.data(), qsizetype(buffer.size()));
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u' ', start);
        if (end < 0)
            end = all.size();
        const QStringView word = all.mid(start, end - start);
        if (keepWord(word) && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        start = end + 1;
    }
}

double ratingOf(const MediaItem &item)
{
    if (!item.rating)
        return 0;
    bool ok = false;
    const double value = QStringView(*item.rating).trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers; they would break the ordering of the whole row.
    return ok && std::isfinite(value) ? value : 0;
}

// Category weights per kind, so that a film category and a series category with the same
// id stay apart and a lookup needs no composed text.
class CategoryWeights
{
public:
    void add(const MediaItem &item, double weight) { m_byKind[slot(item)][item.cat] += weight; }
    [[nodiscard]] double of(const MediaItem &item) const { return m_byKind[slot(item)].value(item.cat, 0); }
    // The largest weight over both kinds, so film and series categories are measured on one scale
    // in recommend().
    [[nodiscard]] double max() const
    {
        double largest = 0;
        for (const auto &weights : m_byKind) {
            for (const double weight : weights)
                largest = std::max(largest, weight);
        }
        return largest;
    }

private:
    static std::size_t slot(const MediaItem &item) { return item.kind == MediaKind::series ? 1 : 0; }
    std::array<QHash<QString, double>, 2> m_byKind;
};

struct Seed {
    MediaItemPtr item;
    double weight = 0;
};

// The titles that stand for the user's taste, each key once. Adding a key again raises the weight
// of its first entry: a film watched last (3), on the list (2) and in progress (1) ends at 6.
class Seeds
{
public:
    void add(const MediaItemPtr &item, double weight)
    {
        const QString key = item->key();
        const auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            m_seeds[std::size_t(*found)].weight += weight;
            return;
        }
        m_index.insert(key, qsizetype(m_seeds.size()));
        m_seeds.push_back(Seed{item, weight});
    }
    [[nodiscard]] bool contains(const QString &key) const { return m_index.contains(key); }
    [[nodiscard]] const std::vector<Seed> &all() const { return m_seeds; }

private:
    std::vector<Seed> m_seeds;
    QHash<QString, qsizetype> m_index;
};

// The library items of a few wanted keys. Composing the key of every item of a large library
// would cost more than all the scoring, so only items whose id ends a wanted key get theirs.
class KeyLookup
{
public:
    KeyLookup(const std::array<const MediaList *, 2> &library, const QSet<QString> &wanted)
    {
        QSet<QString> ids;
        for (const QString &key : wanted) {
            // An id may contain colons itself, so the rest after each colon is a possible id:
            // "a:b:c" gives "b:c" and "c". A surplus id costs no more than some composed keys, as
            // the full key is checked below.
            for (qsizetype colon = key.indexOf(u':'); colon >= 0; colon = key.indexOf(u':', colon + 1))
                ids.insert(key.mid(colon + 1));
        }
        for (const MediaList *list : library) {
            for (const MediaItemPtr &item : *list) {
                if (!ids.contains(item->id))
                    continue;
                QString key = item->key();
                if (!wanted.contains(key))
                    continue;
                // Each object with a wanted key is recorded here, even when several share one, so
                // that all of them can be recognised as seeds; the key is copied before the next
                // line moves it.
                m_keyOf.insert(item.get(), key);
                m_items.emplace(std::move(key), item);
            }
        }
    }

    [[nodiscard]] MediaItemPtr item(const QString &key) const { return m_items.value(key); }
    // The key of a library item, when it is one of the wanted ones.
    [[nodiscard]] const QString *keyOf(const MediaItem &item) const
    {
        const auto found = m_keyOf.constFind(&item);
        return found == m_keyOf.constEnd() ? nullptr : &found.value();
    }

private:
    QHash<const MediaItem *, QString> m_keyOf;
    QHash<QString, MediaItemPtr> m_items;
};

// The history's films and series, each as the library's copy when it has one.
std::vector<MediaItemPtr> watched(const MediaList &history, const KeyLookup &library)
{
    std::vector<MediaItemPtr> items;
    for (const MediaItemPtr &item : history) {
        if (item && item->kind != MediaKind::live) {
            // The library's copy is preferred because its category is the one other library items
            // share; a title gone from the library still counts with its own data.
            const MediaItemPtr own = library.item(item->key());
            items.push_back(own ? own : item);
        }
    }
    return items;
}

QString reasonFor(const MediaItemPtr &top, const MediaList &history, const std::vector<MediaItemPtr> &seen)
{
    if (seen.empty())
        return QStringLiteral("Picked for you");
    std::u16string buffer;
    std::vector<QStringView> topWords;
    wordsOf(top->name, buffer, topWords);
    // A second buffer, because topWords are views into the first and wordsOf() overwrites what it
    // is given.
    std::u16string other;
    std::vector<QStringView> words;
    // The first alike entry wins, so a shared word in an earlier entry beats a shared category in
    // a later one.
    for (const MediaItemPtr &entry : seen) {
        if (!entry->cat.isEmpty() && entry->cat == top->cat && entry->kind == top->kind)
            return QStringLiteral("Because you watched ") + entry->name;
        wordsOf(entry->name, other, words);
        for (const QStringView word : words) {
            if (std::find(topWords.begin(), topWords.end(), word) != topWords.end())
                return QStringLiteral("Because you watched ") + entry->name;
        }
    }
    // None is alike: name the most recent film or series as it was watched.
    for (const MediaItemPtr &item : history) {
        if (item && item->kind != MediaKind::live)
            return QStringLiteral("Because you watched ") + item->name;
    }
    return QStringLiteral("Picked for you");
}

} // namespace

QStringList recommendWords(const QString &text)
{
    std::u16string buffer;
    std::vector<QStringView> words;
    wordsOf(text, buffer, words);
    QStringList list;
    for (const QStringView word : words)
        list.append(word.toString());
    return list;
}

std::optional<Recommendation> recommend(const Catalog &catalog, const QSet<QString> &myList,
                                        const QHash<QString, qint64> &progress, const MediaList &history)
{
    const std::array<const MediaList *, 2> library{catalog.movies ? catalog.movies.get() : &*emptyList(),
                                                   catalog.series ? catalog.series.get() : &*emptyList()};
    // Every key looked up later must be in here, since KeyLookup finds no others.
    QSet<QString> wanted = myList;
    for (auto it = progress.constBegin(); it != progress.constEnd(); ++it)
        wanted.insert(it.key());
    for (const MediaItemPtr &item : history) {
        if (item && item->kind != MediaKind::live)
            wanted.insert(item->key());
    }
    const KeyLookup byKey(library, wanted);

    Seeds seeds;
    const std::vector<MediaItemPtr> seen = watched(history, byKey);
    // Weights fall with the position: 3, 2.85, 2.7 and so on, down to a floor of 1 from index 14.
    for (std::size_t d = 0; d < seen.size(); ++d)
        seeds.add(seen[d], std::max(1.0, std::min(3.0, 3 - 0.15 * double(d))));
    for (const QString &key : myList) {
        // A saved key without a library item has no name or category to learn from and is passed
        // over.
        if (const MediaItemPtr item = byKey.item(key))
            seeds.add(item, kMyListWeight);
    }
    for (auto it = progress.constBegin(); it != progress.constEnd(); ++it) {
        if (const MediaItemPtr item = byKey.item(it.key()))
            seeds.add(item, kProgressWeight);
    }
    if (seeds.all().empty())
        return std::nullopt;

    // The taste: weights of categories and of title words.
    CategoryWeights categoryWeights;
    QHash<QString, double> wordTexts;
    for (const Seed &seed : seeds.all()) {
        if (!seed.item->cat.isEmpty())
            categoryWeights.add(*seed.item, seed.weight);
        // Each word counts once per seed, however often the name repeats it.
        for (const QString &word : recommendWords(seed.item->name))
            wordTexts[word] += seed.weight;
    }
    // Looked up by view, so a candidate's words need no string of their own; the views point
    // into the texts above, which stay unchanged from here on.
    QHash<QStringView, double> wordWeights;
    wordWeights.reserve(wordTexts.size());
    for (auto it = wordTexts.constBegin(); it != wordTexts.constEnd(); ++it)
        wordWeights.insert(QStringView(it.key()), it.value());
    const double maxCategory = categoryWeights.max();

    struct Scored {
        double score;
        MediaItemPtr item;
    };
    std::vector<Scored> scored;
    std::u16string buffer;
    std::vector<QStringView> words;
    std::size_t i = 0; // position in the whole library: films, then series
    for (const MediaList *list : library) {
        for (const MediaItemPtr &item : *list) {
            const std::size_t position = i++;
            // Seeds are already known to the user and are left out. Items without a wanted key
            // have no entry in the lookup, so no key is composed for them.
            if (const QString *key = byKey.keyOf(*item); key && seeds.contains(*key))
                continue;
            double categoryScore = 0;
            // Scaled by the strongest category: with weights 6 and 3, items of the first get 4 and
            // items of the second 2.
            if (maxCategory > 0 && !item->cat.isEmpty())
                categoryScore = kCategoryScore * categoryWeights.of(*item) / maxCategory;
            double wordSum = 0;
            if (!wordWeights.isEmpty()) {
                wordsOf(item->name, buffer, words);
                for (const QStringView word : words)
                    wordSum += wordWeights.value(word, 0);
            }
            // A summed weight of 2 gives 5; one of 7 is capped and gives 6.
            const double wordScore = wordSum > 0 ? kWordBase + std::min(kWordCap, wordSum) : 0;
            const double score = categoryScore + wordScore;
            // Dropped before the rating is added, so a good rating alone recommends nothing.
            if (score <= 0)
                continue;
            // A rating of 8 adds 1.2. The position takes off a tiny amount, 0.001 at position
            // 10000, so that otherwise equal scores keep library order, which partial_sort does
            // not promise.
            scored.push_back(Scored{score + ratingOf(*item) / 10 * 1.5 - double(position) * 0.0000001, item});
        }
    }
    if (scored.empty())
        return std::nullopt;

    const std::size_t keep = std::min(scored.size(), Recommendation::kMaxItems);
    std::partial_sort(scored.begin(), scored.begin() + std::ptrdiff_t(keep), scored.end(),
                      [](const Scored &a, const Scored &b) { return a.score > b.score; });
    MediaList items;
    items.reserve(keep);
    for (std::size_t k = 0; k < keep; ++k)
        items.push_back(scored[k].item);
    // Built before the items are moved into the result below.
    QString reason = reasonFor(items.front(), history, seen);
    return Recommendation{std::move(reason), makeList(std::move(items))};
}

} // namespace brintle
