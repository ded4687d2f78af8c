/*
 * Checks how year, rating and normalized name are read from a film and how applyVodFilter narrows
 * and orders a list with them. Shelf holds six films and the answers to the three questions the
 * filter asks through callbacks: category name, favourite, started. Filters are made with copyWith
 * from an empty one, so a case names just what it changes. Addresses of cached entries and a count
 * of category lookups show which work is done once.
 */
#include "services/catalog/vod_filter.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::film;
using brintle::test::namesOf;
using brintle::test::nextId;

namespace {

// The years are 1999, 2000, 2039, none, 2015 and 2015; the ratings count as 7.5, 8.5, 6, 9, 0 and
// 7. Delta, without a year, falls in none of the eras.
struct Shelf {
    MediaListPtr films = makeList({
        film(nextId(), "Alpha 1999", "1", u"7.5"_s),
        film(nextId(), "Beta (2000)", "2", u"85"_s),
        film(nextId(), "Gamma 2039", "1", u"6"_s),
        film(nextId(), "Delta", "2", u"9"_s),
        film(nextId(), "Epsilon 2015 [ITA]", "1"),
        film(nextId(), "Zeta (2015)", "3", u"7"_s),
    });
    QSet<QString> favourites{"Beta (2000)", "Delta"};
    QSet<QString> started{"Alpha 1999"};
    int categoryLookups = 0;

    MediaListPtr run(const VodFilter &filter)
    {
        return applyVodFilter(
            films, filter,
            [this](const MediaItemPtr &item) {
                // Counts calls, not films, so the total reveals whether a category's name is asked
                // for again.
                ++categoryLookups;
                return item->cat == u"2" ? u"Films français"_s : item->cat == u"3" ? u"Deutsch"_s : u"Action"_s;
            },
            [this](const MediaItemPtr &item) { return favourites.contains(item->name); },
            [this](const MediaItemPtr &item) { return started.contains(item->name); });
    }
};

} // namespace

TEST(VodMeta, YearAndRatingFromTheTitle)
{
    // A year is four ASCII digits from 1930 to 2039 with no further digit beside them, and the
    // last one in the title wins, even if it is the smaller. Full-width digits are digits to
    // Unicode, so QChar::isDigit would let them in. A rating of 85 becomes 8.5 and 100 becomes 10,
    // while 10 stays 10; text that is no number gives 0.
    const struct {
        const char *label;
        const char *name;
        std::optional<QString> rating;
        std::optional<int> year;
        double expectedRating;
    } cases[] = {
        {"later year in the text wins", "2001 (1968)", u"7.3 "_s, 1968, 7.3},
        {"out-of-range year ignored", "Future 2049 (1982)", u"85"_s, 1982, 8.5},
        {"part of a longer number", "Code 12019", u"N/A"_s, std::nullopt, 0},
        {"edges of the range", "From 1930 to 2039", std::nullopt, 2039, 0},
        {"just outside the range", "1929 2040", u""_s, std::nullopt, 0},
        {"year glued to letters", "Movie2010HD", u"10"_s, 2010, 10},
        {"full-width digits are no year", "Film ２０１０", u"100"_s, std::nullopt, 10},
    };
    for (const auto &c : cases) {
        const MediaItemPtr item = film(nextId(), c.name, "1", c.rating);
        EXPECT_EQ(yearOf(item), c.year) << c.label;
        EXPECT_DOUBLE_EQ(ratingOf(item), c.expectedRating) << c.label;
    }
    const MediaItemPtr accented = film(nextId(), "Amélie", "1");
    EXPECT_EQ(metaOf(accented).norm, u"amelie");
}

TEST(VodMeta, ComputedOncePerItemObject)
{
    const MediaItemPtr item = film(nextId(), "Heat (1995)", "1", u"8.3"_s);
    // Kept as a reference because addresses are compared: a second computation would give equal
    // values and go unnoticed.
    const VodMeta &first = metaOf(item);
    EXPECT_EQ(&metaOf(item), &first); // the same cached entry, not a new computation
    // An equal item is another object with its own entry.
    const MediaItemPtr twin = makeItem(*item);
    EXPECT_NE(&metaOf(twin), &first);
    EXPECT_EQ(metaOf(twin).year, 1995);
}

TEST(VodFilter, CountActiveAndEquality)
{
    const VodFilter &none = VodFilter::empty();
    EXPECT_FALSE(none.active());
    // A minimum of 0 asks for nothing and isn't counted, while a sort alone is enough to make a
    // filter active.
    EXPECT_EQ(none.copyWith({.minRating = 0.0}).count(), 0);
    EXPECT_TRUE(none.copyWith({.sort = VodSort::newest}).active());
    EXPECT_EQ(none.copyWith({.text = "a",
                             .minRating = 5,
                             .era = Era::older,
                             .languages = QSet<QString>{"en"},
                             .favoritesOnly = true,
                             .unwatchedOnly = true})
                  .count(),
              6);
    // The languages are inserted in different orders, so the hash has to combine them without
    // depending on the order.
    const VodFilter a = none.copyWith({.minRating = 7, .languages = QSet<QString>{"en", "fr", "de"}});
    const VodFilter b = none.copyWith({.minRating = 7.0, .languages = QSet<QString>{"de", "fr", "en"}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.copyWith(), a);
    EXPECT_NE(a, a.copyWith({.minRating = 7.5}));
    // -0.0 equals 0.0 but has other bits, so hashing the raw bits would give equal filters
    // different hashes.
    EXPECT_EQ(qHash(none.copyWith({.minRating = -0.0})), qHash(none));
    EXPECT_EQ(toString(Era::y2010), u"Era.y2010");
    EXPECT_EQ(toString(VodSort::newest), u"VodSort.newest");
}

TEST(VodFilter, CriteriaAndEras)
{
    Shelf shelf;
    // This compares pointers: with nothing to filter or sort, the list that went in comes back,
    // not a copy.
    EXPECT_EQ(shelf.run(VodFilter::empty()), shelf.films);
    const VodFilter none;
    // The minimum is inclusive, so Zeta with 7 stays. Epsilon passes the language case through
    // [ITA], because its category, Action, names no language. In "action 15" the 15 is found
    // inside 2015, so here two characters also match in the middle of a word, which SearchIndex
    // refuses.
    const struct {
        const char *label;
        VodFilter filter;
        QStringList expected;
    } cases[] = {
        {"rating 7 drops unrated",
         none.copyWith({.minRating = 7}),
         {"Alpha 1999", "Beta (2000)", "Delta", "Zeta (2015)"}},
        {"older keeps 1999, drops 2000", none.copyWith({.era = Era::older}), {"Alpha 1999"}},
        {"2000s", none.copyWith({.era = Era::y2000}), {"Beta (2000)"}},
        {"2010s", none.copyWith({.era = Era::y2010}), {"Epsilon 2015 [ITA]", "Zeta (2015)"}},
        {"2020 and later keeps 2039", none.copyWith({.era = Era::y2020}), {"Gamma 2039"}},
        {"favourites", none.copyWith({.favoritesOnly = true}), {"Beta (2000)", "Delta"}},
        {"not yet started",
         none.copyWith({.unwatchedOnly = true}),
         {"Beta (2000)", "Gamma 2039", "Delta", "Epsilon 2015 [ITA]", "Zeta (2015)"}},
        {"category language, else the title's",
         none.copyWith({.languages = QSet<QString>{"fr", "it"}}),
         {"Beta (2000)", "Delta", "Epsilon 2015 [ITA]"}},
        {"term in the category name", none.copyWith({.text = "francais"}), {"Beta (2000)", "Delta"}},
        {"terms in name and category", none.copyWith({.text = "action 15"}), {"Epsilon 2015 [ITA]"}},
        {"rating and era together", none.copyWith({.minRating = 6.5, .era = Era::y2010}), {"Zeta (2015)"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(shelf.run(c.filter)), c.expected) << c.label;
}

TEST(VodFilter, CategoryNamesLookedUpOncePerCategory)
{
    Shelf shelf;
    (void)shelf.run(VodFilter().copyWith({.text = "a", .languages = QSet<QString>{"fr"}}));
    // Six films share three categories, and both text and language need the name, so three calls
    // mean one per category for the whole run.
    EXPECT_EQ(shelf.categoryLookups, 3);
    // The counter runs on between calls, so it is cleared before checking that a rating filter
    // asks for no names.
    shelf.categoryLookups = 0;
    (void)shelf.run(VodFilter().copyWith({.minRating = 1}));
    EXPECT_EQ(shelf.categoryLookups, 0);
}

TEST(VodFilter, Sorts)
{
    Shelf shelf;
    const VodFilter none;
    EXPECT_EQ(namesOf(shelf.run(none.copyWith({.sort = VodSort::name}))),
              (QStringList{"Alpha 1999", "Beta (2000)", "Delta", "Epsilon 2015 [ITA]", "Gamma 2039", "Zeta (2015)"}));
    EXPECT_EQ(namesOf(shelf.run(none.copyWith({.sort = VodSort::rating}))),
              (QStringList{"Delta", "Beta (2000)", "Alpha 1999", "Zeta (2015)", "Gamma 2039", "Epsilon 2015 [ITA]"}));
    // Without a year last, in filtered order; equal years keep their order.
    EXPECT_EQ(namesOf(shelf.run(none.copyWith({.unwatchedOnly = true, .sort = VodSort::newest}))),
              (QStringList{"Gamma 2039", "Epsilon 2015 [ITA]", "Zeta (2015)", "Beta (2000)", "Delta"}));
}

TEST(VodFilter, EachListObjectIsReadOnItsOwn)
{
    Shelf shelf;
    const VodFilter older = VodFilter().copyWith({.era = Era::older});
    EXPECT_EQ(namesOf(shelf.run(older)), QStringList{"Alpha 1999"});
    // A new list may land at the address of the freed one, so anything remembered by address alone
    // would answer for the old list.
    for (int round = 0; round < 3; ++round) { // a list freed and another made in its place
        MediaList reversed(shelf.films->rbegin(), shelf.films->rend());
        reversed.push_back(film(nextId(), "Omega 1950", "1", u"5"_s));
        shelf.films = makeList(std::move(reversed));
        EXPECT_EQ(namesOf(shelf.run(older)), (QStringList{"Alpha 1999", "Omega 1950"}));
        shelf.films = makeList({film(nextId(), "Psi 1960", "1"), film(nextId(), "Chi 2001", "1")});
        EXPECT_EQ(namesOf(shelf.run(older)), QStringList{"Psi 1960"});
        // Leaves a 1999 film for the next round, which expects Alpha again. The new list is built
        // before the assignment, so Chi can still be taken from the old one.
        shelf.films = makeList({(*shelf.films)[1], film(nextId(), "Alpha 1999", "1")});
    }
}
