/*
 * Pins down how text is normalized for searching and how a SearchIndex scores, filters, sorts and
 * cuts off its matches. The index tests turn short lists of Named entries into a catalog with
 * catalogOf, index it and compare what comes back, in order, with written values. Plain queries go
 * through find, which leaves favourites and recents empty. The scores quoted in labels are visible
 * only through the order of the names, so a changed weight is noticed only when it reorders them.
 */
#include "services/catalog/search.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::namesOf;

namespace {

// With just a name, an entry is an unrated movie. The pointers aren't owned: their text must live
// until catalogOf has copied it into QStrings.
struct Named {
    const char *name;
    MediaKind kind = MediaKind::movie;
    const char *cat = "";
    std::optional<QString> rating = std::nullopt;
};

// A catalog of the given items (ids 1, 2, ... in order) and categories of every kind.
CatalogPtr catalogOf(const std::vector<Named> &named, const CategoryList &categories = {})
{
    MediaList live, movies, series;
    // One counter runs across the kinds: for film, channel, show the show gets id 3, although it
    // is the first series.
    int id = 0;
    for (const Named &entry : named) {
        MediaItem item{.id = QString::number(++id),
                       .name = QString::fromUtf8(entry.name),
                       .kind = entry.kind,
                       .cat = QString::fromUtf8(entry.cat),
                       .rating = entry.rating};
        MediaList &list = entry.kind == MediaKind::live ? live : entry.kind == MediaKind::movie ? movies : series;
        list.push_back(makeItem(std::move(item)));
    }
    return makeCatalog(categories, categories, categories, std::move(live), std::move(movies), std::move(series));
}

QStringList find(const SearchIndex &index, const QString &query, const SearchFilters &filters = {})
{
    return namesOf(index.search(query, {}, filters, {}));
}

} // namespace

TEST(NormalizeSearchTest, FoldsCaseAccentsAndPunctuation)
{
    const struct {
        const char *label;
        const char *text;
        const char *expected;
    } cases[] = {
        {"long dash above ASCII stays", "Élan—Vital!", "elan—vital"},
        {"punctuation runs become one blank", "H.265 / HEVC", "h 265 hevc"},
        {"empty", "", ""},
        {"blanks only", "  \t ", ""},
        {"leading and trailing separators vanish", "--Hello,,World--", "hello world"},
        {"underscore is a separator", "_x_y_", "x y"},
        {"upper-case accents fold after lower-casing", "ÀÉÎÕÜ Ÿ", "aeiou y"},
        {"Latin Extended-A letters fold", "Łódź Şişli ı", "lodz sisli i"},
        {"other letters stay", "Straße Æble", "straße æble"},
        {"other scripts stay", "Москва ТВ", "москва тв"},
        {"surrogate pairs stay", "𝔸 Show", "𝔸 show"},
        {"frame rates", "50FPS", "50fps"},
        {"lower-casing that lengthens the text", "İİ", "i\u0307i\u0307"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.label;
}

TEST(SearchIndexTest, IndexesEveryKindInCatalogOrderWithItsCategories)
{
    const CategoryList categories{{"1", "Drama"}, {"2", "Kids & Family"}};
    // The CatalogPtr is a temporary that ends with this statement, so the index has to hold on to
    // what it needs. Category "9" is not in the list, and the show is indexed all the same.
    const SearchIndex index = SearchIndex::of(*catalogOf(
        {{"Film", MediaKind::movie, "1"}, {"Channel", MediaKind::live}, {"Show", MediaKind::series, "9"}}, categories));
    ASSERT_EQ(index.length(), 3);
    EXPECT_EQ(index.item(0)->name, "Channel");
    EXPECT_EQ(index.item(1)->name, "Film");
    EXPECT_EQ(index.item(2)->name, "Show");
    EXPECT_EQ(index.norm(1), u"film");
    // Both names come back although no series uses either, so they are taken from the categories
    // and not from the items.
    EXPECT_EQ(index.categories(MediaKind::series), QStringList({"Drama", "Kids & Family"}));
}

TEST(SearchIndexTest, ScoresAndOrdersMatches)
{
    // A token of two letters matches at the start of a word, one of three or more also inside a
    // word, and from four letters on a single missing, extra, wrong or swapped letter is forgiven.
    // The query "star" shows how ties are broken: Star Trek and Star Wars have 50 points and nine
    // characters each and fall back to the alphabet, while Stardust, though shorter, follows with
    // 48 because score is compared before length.
    const struct {
        const char *label;
        std::vector<Named> items;
        const char *query;
        QStringList expected;
    } cases[] = {
        {"exact name (110) before a longer one starting with the query (60)",
         {{"The Office (US)", MediaKind::series}, {"The Office", MediaKind::series}, {"Office Space"}, {"Other"}},
         "the office",
         {"The Office", "The Office (US)"}},
        {"every token must match", {{"The Office"}}, "office zzz", {}},
        {"missing letter", {{"Office"}, {"Ice Age"}}, "ofice", {"Office"}},
        {"swapped letters", {{"Office"}}, "offcie", {"Office"}},
        {"wrong letter", {{"Office"}}, "offixe", {"Office"}},
        {"extra letter", {{"Office"}}, "officee", {"Office"}},
        {"typo in the start of a longer word", {{"Missionary"}}, "mision", {"Missionary"}},
        {"two typos find nothing", {{"Office"}}, "ofixe", {}},
        {"three letters get no typo allowance", {{"Office"}}, "ofc", {}},
        {"prefix", {{"Office"}}, "offic", {"Office"}},
        {"substring of three or more", {{"Office"}}, "fice", {"Office"}},
        {"two letters only as a word start", {{"Office"}, {"Fight Club"}}, "fi", {"Fight Club"}},
        {"substring (15) above a typo (3)", {{"Fiction"}, {"Office"}}, "fice", {"Office", "Fiction"}},
        {"equal scores: shorter, then alphabetical; prefix word (48) after whole word (50)",
         {{"Stardust"}, {"Lone Star"}, {"Star Wars"}, {"Star Trek"}, {"Star"}},
         "star",
         {"Star", "Star Trek", "Star Wars", "Stardust", "Lone Star"}},
        {"word order does not matter", {{"Office The"}}, "the office", {"Office The"}},
        {"accents and case are ignored", {{"AMÉLIE"}}, "amelie", {"AMÉLIE"}},
        {"two letters opening a later word, also after punctuation",
         {{"Lone Star"}, {"Best"}, {"Star-Trek"}},
         "tr",
         {"Star-Trek"}},
        {"two letters as the second word start", {{"Lone Star"}, {"Best"}}, "st", {"Lone Star"}},
        {"letters beyond ASCII, start of a word", {{"Москва 24"}, {"Сочи"}}, "моск", {"Москва 24"}},
        {"letters beyond ASCII, inside a word", {{"Москва 24"}}, "оскв", {"Москва 24"}},
        {"letters beyond ASCII, swapped", {{"Москва 24"}}, "мсоква", {"Москва 24"}},
        {"digits inside a word", {{"Blade Runner 2049"}}, "049", {"Blade Runner 2049"}},
        {"a typo whose letter the name lacks, in a second token", {{"Star Trek"}}, "star trex", {"Star Trek"}},
        {"one character", {{"A"}, {"Ab"}}, "a", {}},
        {"punctuation only", {{"A"}}, "!!?", {}},
    };
    for (const auto &c : cases) {
        const SearchIndex index = SearchIndex::of(*catalogOf(c.items));
        EXPECT_EQ(find(index, QString::fromUtf8(c.query)), c.expected) << c.label;
    }
}

TEST(SearchIndexTest, CategoryNameMatchesRankBelowNameMatches)
{
    const CategoryList categories{{"1", "Drama"}, {"2", "Films"}};
    // Night stands first in the catalog and is the shorter name, yet Drama Queen leads for "drama"
    // because it matches by name and Night only by category. Day has the word in neither place.
    const SearchIndex index = SearchIndex::of(*catalogOf(
        {{"Night", MediaKind::movie, "1"}, {"Drama Queen", MediaKind::movie, "2"}, {"Day", MediaKind::movie, "2"}},
        categories));
    EXPECT_EQ(find(index, "drama"), QStringList({"Drama Queen", "Night"}));
    // A name token and a category token together.
    EXPECT_EQ(find(index, "night dram"), QStringList({"Night"}));
}

TEST(SearchIndexTest, FavouritesAndRecentsRaiseTheScore)
{
    const CatalogPtr catalog = catalogOf({{"Star Trek"}, {"Stardust"}, {"Lone Star"}});
    const SearchIndex index = SearchIndex::of(*catalog);
    const QString trek = (*catalog->movies)[0]->key();
    const QString stardust = (*catalog->movies)[1]->key();
    const QString lone = (*catalog->movies)[2]->key();
    // Stardust 48 and Star Trek 50: a favourite (+5) or a recent (+3) moves Stardust up.
    EXPECT_EQ(namesOf(index.search("star", {stardust}, {}, {})), QStringList({"Stardust", "Star Trek", "Lone Star"}));
    EXPECT_EQ(namesOf(index.search("star", {}, {}, {stardust})), QStringList({"Stardust", "Star Trek", "Lone Star"}));
    // Lone Star 20: favourite and recent together (+8) still stay below 48.
    EXPECT_EQ(namesOf(index.search("star", {lone}, {}, {lone})), QStringList({"Star Trek", "Stardust", "Lone Star"}));
    // A key of another kind with the same id is not a favourite.
    EXPECT_EQ(namesOf(index.search("star", {"series:2", "live:2"}, {}, {})),
              QStringList({"Star Trek", "Stardust", "Lone Star"}));
    // The foreign keys above are written as text and share the 2 with Stardust's movie:2; they
    // test something only while keys have the form kind:id, which this line pins.
    EXPECT_EQ(trek, "movie:1");
}

TEST(SearchIndexTest, FiltersAndSorts)
{
    // The filter below asks for "drama" and must find "Drama!", so category names are compared
    // without regard to case and punctuation.
    const CategoryList categories{{"1", "Drama!"}, {"2", "Comedy"}};
    const CatalogPtr catalog = catalogOf({{"Storm Night", MediaKind::movie, "1", "6.5"},
                                          {"Storm", MediaKind::movie, "2", "85"},
                                          {"Storm Chasers", MediaKind::series, "1", "7.2"},
                                          {"Storm News", MediaKind::live, "2"},
                                          {"Storm Rising", MediaKind::movie, "1", "not a number"},
                                          {"Storm Front", MediaKind::movie, "1", "7.2"}},
                                         categories);
    const SearchIndex index = SearchIndex::of(*catalog);

    EXPECT_EQ(find(index, "storm", {.kinds = {MediaKind::series, MediaKind::live}}),
              QStringList({"Storm News", "Storm Chasers"}));
    EXPECT_EQ(find(index, "storm", {.category = QStringLiteral("drama")}),
              QStringList({"Storm Front", "Storm Night", "Storm Rising", "Storm Chasers"}));
    EXPECT_EQ(find(index, "storm", {.category = QStringLiteral("Horror")}), QStringList());
    // No rating and an unreadable one count as 0; a rating of 85 is not rescaled.
    EXPECT_EQ(find(index, "storm", {.minRating = 7.0}), QStringList({"Storm", "Storm Front", "Storm Chasers"}));
    // Ties in rating keep the relevance order, not the alphabet: Storm Front and Storm Chasers
    // both have 7.2 and the shorter goes first.
    EXPECT_EQ(find(index, "storm", {.sort = SearchSort::rating}),
              QStringList({"Storm", "Storm Front", "Storm Chasers", "Storm Night", "Storm News", "Storm Rising"}));
    EXPECT_EQ(find(index, "storm", {.sort = SearchSort::az}),
              QStringList({"Storm", "Storm Chasers", "Storm Front", "Storm News", "Storm Night", "Storm Rising"}));
    EXPECT_EQ(toString(SearchSort::rating), "SearchSort.rating");
}

TEST(SearchIndexTest, AnswersAtMostFourHundredBestFirst)
{
    std::vector<Named> items;
    std::vector<std::string> names;
    names.reserve(451);
    for (int i = 0; i < 450; ++i)
        names.push_back("Match " + std::to_string(1000 + i));
    // Added last, the bare name is item 451 and still has to come out first, so the search can't
    // simply stop after 400 hits.
    names.emplace_back("Match");
    items.reserve(names.size());
    // Named keeps only the c_str() pointers, so names must be complete before this loop and the
    // loop variable must be a reference; growing the vector later or pointing into a copy would
    // leave them dangling.
    for (const std::string &name : names)
        items.push_back({name.c_str()});
    const SearchIndex index = SearchIndex::of(*catalogOf(items));
    const QStringList found = find(index, "match");
    ASSERT_EQ(found.size(), 400);
    EXPECT_EQ(found.front(), "Match");
    EXPECT_EQ(found[1], "Match 1000");
    // The exact name and 399 numbered ones make 400. The numbered ones tie in score and length, so
    // they run alphabetically from 1000 to 1398.
    EXPECT_EQ(found.back(), "Match 1398");
}

TEST(SearchFilters, EqualFiltersHashAlikeWhateverTheKindOrder)
{
    SearchFilters a{
        .kinds = {MediaKind::series, MediaKind::movie}, .category = QStringLiteral("Drama"), .minRating = 7.0};
    SearchFilters b{
        .kinds = {MediaKind::movie, MediaKind::series}, .category = QStringLiteral("Drama"), .minRating = 7.0};
    EXPECT_EQ(a, b);
    // Equal filters with different hashes would be missed in a hash container, so the hash must
    // ignore the order of the kinds just as equality does.
    EXPECT_EQ(qHash(a), qHash(b));
    b.minRating = std::nullopt;
    EXPECT_NE(a, b);
    b.minRating = 7.0;
    b.category = QString();
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}
