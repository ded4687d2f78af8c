/*
 * Checks which titles buildDeck deals, in what order and with what reason. Items of a
 * recommendation come first, then the catalog's films and series in turn by falling rating, up to
 * twelve cards. Saved, lately played and dismissed titles are left out of both sources. Equal
 * ratings are ordered by the seed argument, so an exact order is expected only for distinct
 * ratings or fixed ids.
 */
#include "services/curated/deck.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::channel;
using brintle::test::film;
using brintle::test::item;
using brintle::test::nextId;

namespace {

QStringList namesOf(const Deck &deck)
{
    QStringList names;
    for (const DeckCard &card : deck)
        names.append(card.item->name);
    return names;
}

QStringList reasonsOf(const Deck &deck)
{
    QStringList reasons;
    for (const DeckCard &card : deck)
        reasons.append(card.reason);
    return reasons;
}

// `count` titles of a kind named "<prefix> 1", "<prefix> 2"..., rated from 9.0 down in steps
// of 0.1, so their order by rating is their order by number.
MediaList rated(MediaKind kind, const QString &prefix, int count)
{
    // For a count of 3 the ratings are 8.9, 8.8 and 8.7. No two are equal, so the seed has no say
    // in the order.
    MediaList items;
    for (int i = 1; i <= count; ++i)
        items.push_back(item(kind, nextId(), u"%1 %2"_s.arg(prefix).arg(i), {}, QString::number(9.0 - 0.1 * i)));
    return items;
}

CatalogPtr catalogOf(MediaList films, MediaList series)
{
    return makeCatalog({}, {}, {}, {}, std::move(films), std::move(series));
}

} // namespace

TEST(Deck, RecommendationFirst)
{
    // Twice as many picks as a deck has cards, so the recommendation fills it alone and the
    // catalog adds nothing.
    const MediaList picks = rated(MediaKind::movie, u"Pick"_s, 24);
    const Recommendation recommendation{.reason = u"Because you watched Heat"_s, .items = makeList(picks)};
    const Deck deck = buildDeck(*catalogOf(picks, {}), {}, {}, recommendation, 1, {});
    ASSERT_EQ(deck.size(), 12u);
    for (std::size_t i = 0; i < deck.size(); ++i) {
        EXPECT_EQ(deck[i].item, picks[i]);
        EXPECT_EQ(deck[i].reason, u"Because you watched Heat");
    }

    // Channels of a recommendation, and titles dealt already, are passed over; the catalog's
    // best fill the rest.
    const MediaList films = rated(MediaKind::movie, u"Film"_s, 3);
    const MediaItemPtr live = channel(nextId(), u"A Channel"_s);
    // Film 3 has the lowest rating of the three, yet leads because it is recommended. Its second
    // mention and its place in the catalog add no further card.
    const Recommendation mixed{.reason = u"More like this"_s, .items = makeList({live, films[2], films[2]})};
    const Deck filled = buildDeck(*catalogOf(films, {}), {}, {}, mixed, 1, {});
    EXPECT_EQ(namesOf(filled), (QStringList{"Film 3", "Film 1", "Film 2"}));
    EXPECT_EQ(reasonsOf(filled), (QStringList{"More like this", "Highly rated", "Highly rated"}));
}

TEST(Deck, FilmsAndSeriesInTurn)
{
    const Deck deck =
        buildDeck(*catalogOf(rated(MediaKind::movie, u"Film"_s, 3), rated(MediaKind::series, u"Series"_s, 20)), {}, {},
                  std::nullopt, 1, {});
    // The films run out after three turns, and nine series bring the deck to twelve.
    EXPECT_EQ(namesOf(deck),
              (QStringList{"Film 1", "Series 1", "Film 2", "Series 2", "Film 3", "Series 3", "Series 4", "Series 5",
                           "Series 6", "Series 7", "Series 8", "Series 9"}));
    EXPECT_TRUE(buildDeck(*emptyCatalog(), {}, {}, std::nullopt, 1, {}).empty());
}

TEST(Deck, SavedPlayedAndSkippedTitlesAreNeverDealt)
{
    const MediaList films = rated(MediaKind::movie, u"Film"_s, 5);
    // Films 1 to 3 are recommended, while 4 and 5 can come only from the catalog. The first two
    // rows take out one of each, and in the third the dismissed Film 3 must not return through the
    // catalog.
    const Recommendation recommendation{.reason = u"For you"_s, .items = makeList({films[0], films[1], films[2]})};
    const struct {
        const char *label;
        QSet<QString> favorites;
        MediaList history;
        QSet<QString> dismissed;
        QStringList names;
    } cases[] = {
        {.label = "in My List",
         .favorites = {films[0]->key(), films[3]->key()},
         .history = {},
         .dismissed = {},
         .names = {"Film 2", "Film 3", "Film 5"}},
        {.label = "played lately",
         .favorites = {},
         .history = {films[1], films[4]},
         .dismissed = {},
         .names = {"Film 1", "Film 3", "Film 4"}},
        {.label = "skipped in the deck",
         .favorites = {},
         .history = {},
         .dismissed = {films[2]->key()},
         .names = {"Film 1", "Film 2", "Film 4", "Film 5"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(buildDeck(*catalogOf(films, {}), c.favorites, c.history, recommendation, 1, c.dismissed)),
                  c.names)
            << c.label;
}

TEST(Deck, RatingsAndReasons)
{
    const MediaList films = {
        film(nextId(), u"Unreadable"_s, {}, u"great"_s), film(nextId(), u"Not a number"_s, {}, u"nan"_s),
        film(nextId(), u"Seven"_s, {}, u"7"_s),          film(nextId(), u"Unrated"_s),
        film(nextId(), u"Six nine"_s, {}, u"6.9"_s),     film(nextId(), u"Padded"_s, {}, u" 8.5 "_s),
        film(nextId(), u"Infinite"_s, {}, u"inf"_s),
    };
    const Deck deck = buildDeck(*catalogOf(films, {}), {}, {}, std::nullopt, 1, {});
    QStringList byName;
    for (const DeckCard &card : deck)
        byName.append(card.item->name + u": "_s + card.reason);
    EXPECT_EQ(byName.mid(0, 3),
              (QStringList{"Padded: Highly rated", "Seven: Highly rated", "Six nine: Something different"}));
    // The four rated 0 follow, in their tie order; each is "Something different".
    ASSERT_EQ(deck.size(), 7u);
    // The ids of the tied cards come from nextId() and affect their order, so just the reasons are
    // compared here.
    for (std::size_t i = 3; i < deck.size(); ++i)
        EXPECT_EQ(deck[i].reason, u"Something different") << deck[i].item->name.toStdString();
}

// Equal ratings are ordered by the seed mixed with a hash of the key, the same on every run;
// written out here for two days of the month.
TEST(Deck, EqualRatingsInTheSeedsOrder)
{
    MediaList films;
    // The ids are fixed because the key goes into the hash: other ids would need other expected
    // lists.
    for (const int id : {1, 2, 3, 40, 41, 43})
        films.push_back(film(QString::number(id), u"Film %1"_s.arg(id), {}, u"7"_s));
    const CatalogPtr catalog = catalogOf(films, {});
    const Deck first = buildDeck(*catalog, {}, {}, std::nullopt, 1, {});
    EXPECT_EQ(namesOf(first), (QStringList{"Film 41", "Film 3", "Film 40", "Film 2", "Film 43", "Film 1"}));
    EXPECT_EQ(namesOf(buildDeck(*catalog, {}, {}, std::nullopt, 12, {})),
              (QStringList{"Film 3", "Film 41", "Film 2", "Film 40", "Film 1", "Film 43"}));
    // Seed 1 again after seed 12: the order must follow from the arguments and not from earlier
    // calls.
    EXPECT_EQ(namesOf(buildDeck(*catalog, {}, {}, std::nullopt, 1, {})), namesOf(first));
}
