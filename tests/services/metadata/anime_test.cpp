/*
 * Checks how titles are recognised as anime, first by category name, then by a bracketed tag in
 * the title, and finally by both together over a whole catalog. The first two tests run tables
 * through the single checks. The last builds a small catalog in which films qualify by one route
 * or the other and compares the chosen categories and items.
 */
#include "services/metadata/anime.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::idsOf;
using brintle::test::item;
using brintle::test::namesOf;

TEST(AnimeTest, CategoryNamesThatSayAnime)
{
    struct Case {
        const char *name;
        bool anime;
    };
    // Case and accents make no difference. Short words such as OVA and ONA count only when they
    // stand alone: "Classic OVA collection" matches, while "Casanova", "Novas" and "Donations"
    // merely contain the letters.
    const Case cases[] = {
        {"Anime Movies", true},
        {"ANIME", true},
        {"Animé", true},
        {"ANIMÉ", true},
        {"Manga classics", true},
        {"Donghua", true},
        {"Shonen", true},
        {"Shounen Jump", true},
        {"Shoujo", true},
        {"Shojo", true},
        {"Seinen", true},
        {"Isekai", true},
        {"OVA", true},
        {"Classic OVA collection", true},
        {"ona", true},
        {"Toonami", true},
        {"Crunchyroll", true},
        {"Funimation dubs", true},
        {"Animation", false},
        {"Animals", false},
        {"Casanova", false},
        {"Donations", false},
        {"Kids", false},
        {"", false},
        {"Novas", false},
        {"Mona Lisa", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAnimeCategoryName(QString::fromUtf8(c.name)), c.anime) << c.name;
}

TEST(AnimeTest, TitleTags)
{
    struct Case {
        const char *name;
        bool tagged;
    };
    // The tag needs an opening and a closing bracket, but the two may differ in shape, as in
    // "(Anime]". Blanks next to the brackets are ignored, blanks inside the word are not.
    const Case cases[] = {
        {"Akira [ANIME]", true}, {"Akira ( anime )", true}, {"[Anime] Akira", true},      {"Akira (Anime]", true},
        {"Akira (anime", false}, {"Akira anime", false},    {"Akira [Animation]", false}, {"Akira [ani me]", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasAnimeTag(QString::fromUtf8(c.name)), c.tagged) << c.name;
}

TEST(AnimeTest, CategoriesWithTheirTitlesAndTaggedTitlesInCatalogOrder)
{
    const MediaKind m = MediaKind::movie;
    // Film a qualifies by its tag although category 1 is plain, b and e by categories 2 and 4.
    // Film f points to category 9, which the catalog does not list, and has no tag, so it stays
    // out.
    const CatalogPtr catalog = makeCatalog(
        {{"l1", "Anime Live"}}, {{"1", "Classics"}, {"2", "Anime Movies"}, {"3", "Animation"}, {"4", "OVA"}},
        {{"s1", "Shonen"}}, {item(MediaKind::live, "l", "Anime TV", "l1")},
        {item(m, "a", "Akira [ANIME]", "1"), item(m, "b", "Spirited Away", "2"), item(m, "c", "Toy Story", "3"),
         item(m, "d", "Casablanca", "1"), item(m, "e", "Hellsing Ultimate", "4"), item(m, "f", "Lost", "9")},
        {item(MediaKind::series, "s", "One Piece", "s1")});

    const AnimeSelection films = animeOf(*catalog, MediaKind::movie);
    // A tagged title does not pull in its category: "1" is missing here although Akira is among
    // the items.
    EXPECT_EQ(idsOf(films.categories), (QStringList{"2", "4"}));
    EXPECT_EQ(namesOf(*films.items), (QStringList{"Akira [ANIME]", "Spirited Away", "Hellsing Ultimate"}));

    const AnimeSelection live = animeOf(*catalog, MediaKind::live);
    EXPECT_EQ(idsOf(live.categories), QStringList{"l1"});
    EXPECT_EQ(namesOf(*live.items), QStringList{"Anime TV"});
    // Every series is anime: the catalog's own list comes back.
    EXPECT_EQ(animeOf(*catalog, MediaKind::series).items, catalog->series);

    const AnimeSelection none = animeOf(*emptyCatalog(), MediaKind::movie);
    EXPECT_TRUE(none.categories.empty());
    // The list pointer is set even when nothing matches, so callers can read it without a null
    // check.
    EXPECT_TRUE(none.items->empty());
}
