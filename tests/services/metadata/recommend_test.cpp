#include "services/metadata/recommend.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::channel;
using brintle::test::film;
using brintle::test::idsOf;
using brintle::test::show;

namespace {

CatalogPtr library(MediaList films, MediaList series = {}, MediaList live = {})
{
    return makeCatalog({}, {}, {}, std::move(live), std::move(films), std::move(series));
}

} // namespace

TEST(RecommendWordsTest, MeaningfulWordsOnceInOrder)
{
    struct Case {
        const char *text;
        QStringList words;
    };
    const Case cases[] = {
        {"Part 2 2019", {}},
        {"The Matrix Reloaded (2003)", {"matrix", "reloaded"}},
        {"Star Wars: Episode IV", {"star", "wars"}},
        {"Amélie", {"amelie"}},
        {"Dark Night, dark DAY", {"dark", "night"}},
        {"Série Show", {"serie"}},
        {"This movie with that film into the series from season", {}},
        {"1234 12345 4k2k", {"4k2k"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recommendWords(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST(RecommendTest, NothingToGoOnGivesNothing)
{
    const CatalogPtr lib = library({film("1", "Alien", "1"), film("2", "Aliens", "1")});
    EXPECT_EQ(recommend(*lib, {}, {}, {}), std::nullopt);
    // Live channels in the history are no seeds, nor are keys the library does not hold.
    EXPECT_EQ(recommend(*lib, {"movie:99"}, {{"series:5", 10}}, {channel("1", "Alien TV", "1")}), std::nullopt);
    // Seeds without category and without long words give no taste.
    const CatalogPtr bare = library({film("1", "Up"), film("2", "Cars 2"), film("3", "Part 2 2019")});
    EXPECT_EQ(recommend(*bare, {"movie:1", "movie:2"}, {}, {}), std::nullopt);
    // A taste that matches nothing else.
    const CatalogPtr lonely = library({film("1", "Alien", "1"), film("2", "Heat", "2")});
    EXPECT_EQ(recommend(*lonely, {"movie:1"}, {}, {}), std::nullopt);
}

TEST(RecommendTest, MyListAloneWithLiveHistoryIsPickedForYou)
{
    const CatalogPtr lib = library({film("1", "Alien Covenant", "9"), film("2", "Alien Resurrection", "3"),
                                    film("3", "Heat", "4"), film("4", "Prometheus", "9")});
    const auto r = recommend(*lib, {"movie:1"}, {}, {channel("7", "News 24", "1"), channel("8", "Alien TV")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reason, "Picked for you");
    // Same category: 4; shared word "alien": 3 + 2.
    EXPECT_EQ(idsOf(r), (QStringList{"2", "4"}));
}

TEST(RecommendTest, WeightsOfHistoryMyListAndProgress)
{
    const CatalogPtr lib = library({film("a", "Aaaa", "1"), film("b", "Bbbb", "2"), film("c", "Cccc", "1"),
                                    film("d", "Dddd", "2"), film("e", "Eeee", "3")});
    const MediaList history{lib->movies->at(0), lib->movies->at(1)};
    // History: a weighs 3, b 2.85; so category 1 leads.
    EXPECT_EQ(idsOf(recommend(*lib, {}, {}, history)), (QStringList{"c", "d"}));
    // b also in My List: 4.85 for category 2.
    EXPECT_EQ(idsOf(recommend(*lib, {"movie:b"}, {}, history)), (QStringList{"d", "c"}));
    // A started title adds 1: 3.85 beats 3.
    EXPECT_EQ(idsOf(recommend(*lib, {}, {{"movie:b", 1200}}, history)), (QStringList{"d", "c"}));
    // Seeds are never recommended, whichever way they came in.
    EXPECT_EQ(idsOf(recommend(*lib, {"movie:c"}, {{"movie:d", 5}}, history)), (QStringList{}));
}

TEST(RecommendTest, HistoryWeightsFadeFromThreeToOne)
{
    // The d-th watched title is the only one of category d, and one candidate shares each
    // category: candidates rank by the weight of their watched title. Candidates stand in the
    // library in the reverse order, so only equal weights fall back to library order.
    constexpr int kWatched = 17;
    MediaList films;
    MediaList history;
    for (int d = 0; d < kWatched; ++d) {
        films.push_back(film("s" + QString::number(d), "S" + QString::number(d), "c" + QString::number(d)));
        history.push_back(films.back());
    }
    for (int d = kWatched - 1; d >= 0; --d)
        films.push_back(film("k" + QString::number(d), "K" + QString::number(d), "c" + QString::number(d)));
    const CatalogPtr lib = library(films);

    QStringList expected;
    for (int d = 0; d <= 13; ++d) // 3, 2.85, ... 1.05: each lighter than the one before
        expected.append("k" + QString::number(d));
    expected << "k16"
             << "k15"
             << "k14"; // all weigh 1 from the 15th on
    EXPECT_EQ(idsOf(recommend(*lib, {}, {}, history)), expected);
}

TEST(RecommendTest, RatingBreaksEqualScoresAndLibraryOrderBreaksTheRest)
{
    const CatalogPtr lib = library({film("seed", "Seed", "1"), film("p", "Pppp", "1"), film("q", "Qqqq", "1", "7.5"),
                                    film("r", "Rrrr", "1"), film("n", "Nnnn", "1", "nan"),
                                    film("i", "Iiii", "1", "inf"), film("t", "Tttt", "1", "  8  ")});
    const auto r = recommend(*lib, {"movie:seed"}, {}, {});
    EXPECT_EQ(idsOf(r), (QStringList{"t", "q", "p", "r", "n", "i"}));
}

TEST(RecommendTest, AtMostTwentyFourAndSeriesCountToo)
{
    MediaList films;
    films.push_back(film("0", "Zzzz", "1"));
    for (int i = 1; i < 30; ++i)
        films.push_back(film(QString::number(i), "Film " + QString::number(i), "1"));
    const CatalogPtr lib = library(films, {show("s1", "Zzzz Chronicles", "1"), show("s2", "Other", "2")});
    const auto r = recommend(*lib, {"movie:0"}, {}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items->size(), 24u);
    // The series shares the word, not the category (series:1 is not movie:1), and has no
    // rating: it scores 5 against 4 for the films.
    EXPECT_EQ(r->items->front()->id, "s1");
    EXPECT_EQ(r->items->at(1)->id, "1");
}

TEST(RecommendTest, AHistoryTitleMissingFromTheLibraryStillSeeds)
{
    const CatalogPtr lib = library({film("2", "Alien Resurrection", "3"), film("3", "Heat", "4")});
    const auto r = recommend(*lib, {}, {}, {film("1", "Alien Covenant", "9")});
    ASSERT_TRUE(r);
    EXPECT_EQ(idsOf(r), QStringList{"2"});
    EXPECT_EQ(r->reason, "Because you watched Alien Covenant");
}

TEST(RecommendTest, TheReasonNamesTheFirstWatchedTitleLikeTheTopPick)
{
    const CatalogPtr lib = library({film("top", "Blade Runner 2049", "sf", "9"), film("w1", "Heat", "crime"),
                                    film("w2", "Blade Trinity", "action"), film("w3", "Arrival", "sf")},
                                   {show("s", "Columbo", "crime")});
    struct Case {
        const char *label;
        MediaList history;
        const char *reason;
    };
    const MediaItemPtr staleCopy = film("w3", "Arrival (old name)", "sf");
    const Case cases[] = {
        {"same category wins over the more recent unrelated title",
         {channel("c", "Sky"), lib->movies->at(1), lib->movies->at(3)},
         "Because you watched Arrival"},
        {"a shared word counts",
         {lib->movies->at(1), lib->movies->at(2), lib->movies->at(3)},
         "Because you watched Blade Trinity"},
        {"the library's copy names the title", {staleCopy}, "Because you watched Arrival"},
        {"nothing alike: the most recent title as it was watched",
         {channel("c", "Sky"), film("gone", "Gone Film", "crime"), lib->movies->at(1)},
         "Because you watched Gone Film"},
    };
    for (const Case &c : cases) {
        const auto r = recommend(*lib, {"movie:w1", "movie:w3"}, {}, c.history);
        ASSERT_TRUE(r) << c.label;
        EXPECT_EQ(r->items->front()->id, "top") << c.label;
        EXPECT_EQ(r->reason, c.reason) << c.label;
    }
}

TEST(RecommendTest, KeysOfAdditionalSourcesAreTheirOwn)
{
    // The same id in the main source and in an additional one: two different titles.
    const MediaItemPtr mainCopy = film("7", "Heat", "crime");
    const MediaItemPtr extraCopy =
        makeItem({.id = "7", .name = "Alien", .kind = MediaKind::movie, .cat = "sf", .src = "extra"});
    const CatalogPtr lib = library({mainCopy, extraCopy, film("8", "Ronin", "crime"), film("9", "Aliens", "sf")});
    ASSERT_EQ(extraCopy->key(), "movie:extra:7");

    EXPECT_EQ(idsOf(recommend(*lib, {"movie:extra:7"}, {}, {})), QStringList{"9"});
    const auto fromMain = recommend(*lib, {"movie:7"}, {}, {});
    EXPECT_EQ(idsOf(fromMain), QStringList{"8"});
    // The seed itself is skipped by its key, its namesake from the other source is not.
    EXPECT_EQ(idsOf(recommend(*lib, {"movie:7"}, {{"movie:extra:7", 1}}, {})), (QStringList{"8", "9"}));
}
