/*
 * Deals a small deck of films and series that the user has not saved, played or dismissed. One
 * Dealer lives for one buildDeck call and keeps the rules: which keys are barred, which are
 * already dealt and when the deck is full. The recommendation's titles go in first, then best
 * ranks each catalog list and the two rankings are dealt in turn until the deck is full or both
 * run out.
 */
#include "services/curated/deck.h"

#include "services/guide/reminders.h"

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

constexpr std::size_t kDeckSize = 12;
constexpr double kHighlyRated = 7;

// The rating text as a number; 0 when missing or unreadable.
double rate(const MediaItem &item)
{
    if (!item.rating)
        return 0;
    bool ok = false;
    const double value = QStringView(*item.rating).trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers; they would break the order.
    return ok && std::isfinite(value) ? value : 0;
}

QString reasonOf(const MediaItem &item)
{
    return rate(item) >= kHighlyRated ? QStringLiteral("Highly rated") : QStringLiteral("Something different");
}

// Holds the favorites and dismissed sets by reference, so both must outlive it. The history is
// reduced to a set of keys at the start, which makes the later test a look-up.
class Dealer
{
public:
    Dealer(const QSet<QString> &favorites, const MediaList &history, const QSet<QString> &dismissed, int seed)
        : m_favorites(favorites), m_dismissed(dismissed), m_seed(quint32(seed))
    {
        for (const MediaItemPtr &item : history)
            m_played.insert(item->key());
    }

    // Ignores the item when the deck is full or its key is barred or already dealt, so callers can
    // offer titles without checking first.
    void add(const MediaItemPtr &item, const QString &reason)
    {
        if (m_deck.size() >= kDeckSize)
            return;
        const QString key = item->key();
        if (!isFree(key) || m_dealt.contains(key))
            return;
        m_dealt.insert(key);
        m_deck.push_back({item, reason});
    }

    [[nodiscard]] bool full() const { return m_deck.size() >= kDeckSize; }

    // The list's free titles not dealt yet, best rated first, at most a deck's worth. Keys are
    // composed only for the ratings that are reached.
    [[nodiscard]] MediaList best(const MediaListPtr &list) const
    {
        MediaList chosen;
        if (!list)
            return chosen;
        const MediaList &items = *list;
        std::vector<std::pair<double, quint32>> rated;
        rated.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            rated.emplace_back(rate(*items[i]), quint32(i));
        std::ranges::sort(rated, [](const auto &a, const auto &b) {
            // The sort is not stable, so the position decides between equal ratings and the result
            // is the same on each run.
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::vector<std::pair<quint32, quint32>> tied; // (tie order, position)
        // Each pass handles one group of equal ratings: 9, 8, 8, 7 gives the ranges [0,1), [1,3)
        // and [3,4). A group is read to its end before any of it is chosen, because the tie order
        // depends on all its keys.
        for (std::size_t from = 0; from < rated.size() && chosen.size() < kDeckSize;) {
            std::size_t to = from;
            tied.clear();
            for (; to < rated.size() && rated[to].first == rated[from].first; ++to) {
                const QString key = items[rated[to].second]->key();
                if (isFree(key) && !m_dealt.contains(key))
                    tied.emplace_back(tieOrder(key), rated[to].second);
            }
            // Sorts by tie order, then by position where two keys share the same tie order.
            std::ranges::sort(tied);
            for (std::size_t t = 0; t < tied.size() && chosen.size() < kDeckSize; ++t)
                chosen.push_back(items[tied[t].second]);
            from = to;
        }
        return chosen;
    }

    // Moves the deck out, so it has to be the last call on the dealer.
    [[nodiscard]] Deck take() { return std::move(m_deck); }

private:
    [[nodiscard]] bool isFree(const QString &key) const
    {
        return !m_favorites.contains(key) && !m_dismissed.contains(key) && !m_played.contains(key);
    }

    // Never qHash: its seed changes with every process, and one seed must deal one deck.
    [[nodiscard]] quint32 tieOrder(const QString &key) const
    {
        // Mixing in the seed can swap two keys: low bits 1 and 2 keep their order with seed 0, but
        // become 2 and 1 with seed 3. Only the low 16 bits of the seed have an effect.
        return (m_seed ^ quint32(fnv1a31(key.toUtf8()))) & 0xFFFFu;
    }

    const QSet<QString> &m_favorites;
    const QSet<QString> &m_dismissed;
    quint32 m_seed;
    QSet<QString> m_played;
    QSet<QString> m_dealt;
    Deck m_deck;
};

} // namespace

Deck buildDeck(const Catalog &catalog, const QSet<QString> &favorites, const MediaList &history,
               const std::optional<Recommendation> &recommendation, int seed, const QSet<QString> &dismissed)
{
    Dealer dealer(favorites, history, dismissed, seed);
    if (recommendation && recommendation->items) {
        for (const MediaItemPtr &item : *recommendation->items) {
            if (item->kind != MediaKind::live)
                dealer.add(item, recommendation->reason);
        }
    }
    // Ranked after the recommendation is dealt, so its titles no longer take up places. Each
    // ranking can hold a whole deck, in case the other list is empty.
    const MediaList films = dealer.best(catalog.movies);
    const MediaList series = dealer.best(catalog.series);
    // Three films and one series are dealt as film, series, film, film. A key that stands twice in
    // a ranking gets one card, as add refuses the second.
    for (std::size_t j = 0; !dealer.full() && (j < films.size() || j < series.size()); ++j) {
        if (j < films.size())
            dealer.add(films[j], reasonOf(*films[j]));
        if (j < series.size())
            dealer.add(series[j], reasonOf(*series[j]));
    }
    return dealer.take();
}

} // namespace brintle
