/*
 * Checks how the catalog to be shown is derived from a loaded one. Hidden keys take effect before
 * duplicates are merged, and the user's edits and pins are applied to the sorted and merged list.
 * view() spreads a Rules value over the arguments of buildView, so a test names just the rules it
 * needs. Merged copies come back through a separate alternates map. The loaded catalog must stay
 * as it was, and without a rule it is returned itself.
 */
#include "services/catalog/library_view.h"
#include "support/media_builders.h"
#include "support/provider_catalog.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::item;
using brintle::test::namesOf;

namespace {

// The rules of one build; every rule off unless a test turns it on.
struct Rules {
    ChannelEdits edits;
    // These keys affect how copies are ranked when merging. To remove dead channels from the view,
    // the same keys must be in hiddenKeys as well.
    QSet<QString> deadKeys;
    bool hideAdult = false;
    QSet<QString> hiddenKeys;
    bool kids = false;
    bool mergeDuplicates = false;
    bool sortAz = false;
};

// The alternates are an output of buildView, and a local one receives them when the caller does
// not ask. Several neighbouring arguments share a type, so their order has to be checked by hand
// when the signature changes.
CatalogPtr view(const CatalogPtr &catalog, const Rules &rules, Alternates *alternates = nullptr)
{
    Alternates unused;
    return buildView(catalog, alternates ? *alternates : unused, rules.edits, rules.deadKeys, rules.hideAdult,
                     rules.hiddenKeys, rules.kids, rules.mergeDuplicates, rules.sortAz);
}

// "Loose" has an empty category id and "Lost" points to one that is not listed. They show what
// each rule does with channels whose category is unknown.
CatalogPtr mixedCatalog()
{
    return makeCatalog({{"l1", "News"}, {"l2", "XXX Night"}, {"l3", "Kids TV"}, {"l4", "Sexy Hits"}},
                       {{"m1", "Family Movies"}, {"m2", "Adult Cartoons"}, {"m3", "Drama"}},
                       {{"s1", "Cartoons"}, {"s2", "Crime"}},
                       {item(MediaKind::live, "1", "World News", "l1"), item(MediaKind::live, "2", "Late", "l2"),
                        item(MediaKind::live, "3", "Toons", "l3"), item(MediaKind::live, "4", "Hits", "l4"),
                        item(MediaKind::live, "5", "Loose", ""), item(MediaKind::live, "6", "Lost", "l9")},
                       {item(MediaKind::movie, "1", "Family Trip", "m1"), item(MediaKind::movie, "2", "Naughty", "m2"),
                        item(MediaKind::movie, "3", "Heavy", "m3")},
                       {item(MediaKind::series, "1", "Toon Show", "s1"), item(MediaKind::series, "2", "Cops", "s2")},
                       QStringLiteral("http://127.0.0.1/guide.xml"));
}

} // namespace

TEST(CategoryPatternTest, TellsKidsAndAdultNames)
{
    // Most words must stand alone: "Skids", "Kidz", "Adults" and "Essex" do not match, and neither
    // does "R18+". Longer forms such as "Pornography" and "Erotica" do. A name that fits both
    // patterns is adult and not kids, as "Adult Cartoons" shows.
    const struct {
        const char *name;
        bool kids;
        bool adult;
    } cases[] = {
        {"Kids", true, false},        {"KID zone", true, false},     {"Children", true, false},
        {"Cartoons", true, false},    {"Animation", true, false},    {"Family", true, false},
        {"Famille", true, false},     {"Junior", true, false},       {"Disney+", true, false},
        {"Nickelodeon", true, false}, {"Toddler Time", true, false}, {"Adult Cartoons", false, true},
        {"Adult", false, true},       {"XXX", false, true},          {"18+", false, true},
        {"18 +", false, true},        {"Pornography", false, true},  {"Erotica", false, true},
        {"SEX", false, true},         {"Adults", false, false},      {"Sexy", false, false},
        {"Anime", false, false},      {"Essex News", false, false},  {"R18+", false, false},
        {"Skids", false, false},      {"Sports", false, false},      {"Kidz", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isKidsCategory(QString::fromUtf8(c.name)), c.kids) << c.name;
        EXPECT_EQ(isAdultCategory(QString::fromUtf8(c.name)), c.adult) << c.name;
    }
}

TEST(BuildViewTest, NoRuleAnswersTheVeryCatalog)
{
    const CatalogPtr catalog = mixedCatalog();
    Alternates alternates;
    // Compares the catalog handles: with no rule on, no copy is made and no alternates are
    // recorded.
    EXPECT_EQ(view(catalog, {}, &alternates), catalog);
    EXPECT_TRUE(alternates.isEmpty());
}

TEST(BuildViewTest, SortsCategoriesAndItemsOfEveryKindByLowerCaseName)
{
    const CatalogPtr catalog = makeCatalog(
        {{"1", "beta"}, {"2", "Alpha"}, {"3", "Ångström"}}, {{"1", "b"}, {"2", "A"}}, {{"1", "Zed"}, {"2", "yes"}},
        {item(MediaKind::live, "1", "beta", "1"), item(MediaKind::live, "2", "Alpha", "1"),
         item(MediaKind::live, "3", "Éclair", "1"), item(MediaKind::live, "4", "zulu", "1")},
        {item(MediaKind::movie, "1", "Bravo", "1"), item(MediaKind::movie, "2", "alpha 2", "1")},
        {item(MediaKind::series, "1", "Zed", "1"), item(MediaKind::series, "2", "young", "1")});
    // Names are lower-cased for comparison, so "alpha 2" comes before "Bravo"; by raw code units
    // the capital B would come first.
    const CatalogPtr shown = view(catalog, {.sortAz = true});
    ASSERT_NE(shown, catalog);
    // Lower case by code unit, no other normalisation: accented letters come after z.
    EXPECT_EQ(namesOf(shown->live), QStringList({"Alpha", "beta", "zulu", "Éclair"}));
    EXPECT_EQ(namesOf(shown->movies), QStringList({"alpha 2", "Bravo"}));
    EXPECT_EQ(namesOf(shown->series), QStringList({"young", "Zed"}));
    EXPECT_EQ(namesOf(shown->liveCategories), QStringList({"Alpha", "beta", "Ångström"}));
    EXPECT_EQ(namesOf(shown->movieCategories), QStringList({"A", "b"}));
    EXPECT_EQ(namesOf(shown->seriesCategories), QStringList({"yes", "Zed"}));
    // The loaded catalog is untouched.
    EXPECT_EQ(namesOf(catalog->live), QStringList({"beta", "Alpha", "Éclair", "zulu"}));
}

TEST(BuildViewTest, KidsProfileKeepsOnlyListedKidsCategories)
{
    const CatalogPtr catalog = mixedCatalog();
    // An item needs a listed kids category to stay, so "Loose" and "Lost" go too. "Naughty" goes
    // because "Adult Cartoons" is not a kids category, despite the word in it.
    const CatalogPtr shown = view(catalog, {.kids = true});
    EXPECT_EQ(namesOf(shown->live), QStringList({"Toons"}));
    EXPECT_EQ(namesOf(shown->movies), QStringList({"Family Trip"}));
    EXPECT_EQ(namesOf(shown->series), QStringList({"Toon Show"}));
    EXPECT_EQ(namesOf(shown->liveCategories), QStringList({"Kids TV"}));
    EXPECT_EQ(namesOf(shown->movieCategories), QStringList({"Family Movies"}));
    EXPECT_EQ(shown->guideUrl, catalog->guideUrl);
}

TEST(BuildViewTest, HideAdultDropsAdultCategoriesAndTheirItems)
{
    // Here the default is the other way round: an item goes just when its category is known to be
    // adult. "Loose" and "Lost" therefore stay, and so does "Sexy Hits", which the pattern does
    // not match.
    const CatalogPtr shown = view(mixedCatalog(), {.hideAdult = true});
    EXPECT_EQ(namesOf(shown->liveCategories), QStringList({"News", "Kids TV", "Sexy Hits"}));
    EXPECT_EQ(namesOf(shown->live), QStringList({"World News", "Toons", "Hits", "Loose", "Lost"}));
    EXPECT_EQ(namesOf(shown->movies), QStringList({"Family Trip", "Heavy"}));
    EXPECT_EQ(namesOf(shown->movieCategories), QStringList({"Family Movies", "Drama"}));
}

TEST(BuildViewTest, HiddenKeysLeaveEveryKind)
{
    // A key joins kind and id. Hiding "live:1" leaves the film with id 1, "Family Trip", in place.
    const CatalogPtr shown = view(mixedCatalog(), {.hiddenKeys = {"live:1", "movie:3", "series:2"}});
    EXPECT_EQ(namesOf(shown->live), QStringList({"Late", "Toons", "Hits", "Loose", "Lost"}));
    EXPECT_EQ(namesOf(shown->movies), QStringList({"Family Trip", "Naughty"}));
    EXPECT_EQ(namesOf(shown->series), QStringList({"Toon Show"}));
}

TEST(BuildViewTest, DeadCopiesAreHiddenBeforeMergingOrRankedLast)
{
    const CatalogPtr catalog =
        makeCatalog({{"1", "Sport"}, {"2", "Sport FHD"}}, {}, {},
                    {item(MediaKind::live, "1", "Arena 4K", "2"), item(MediaKind::live, "2", "Arena", "1"),
                     item(MediaKind::live, "3", "Other", "1")},
                    {}, {});
    const QSet<QString> dead{"live:1"};

    Alternates alternates;
    // "Arena 4K" is removed before merging, so "Arena" has no copy left and no alternates are
    // recorded.
    CatalogPtr shown = view(catalog, {.deadKeys = dead, .hiddenKeys = dead, .mergeDuplicates = true}, &alternates);
    EXPECT_EQ(namesOf(shown->live), QStringList({"Arena", "Other"}));
    EXPECT_TRUE(alternates.isEmpty());

    // Without the hidden key the dead copy still takes part in merging. It ranks behind the
    // unmarked "Arena" in spite of its 4K and remains reachable as an alternate.
    shown = view(catalog, {.deadKeys = dead, .mergeDuplicates = true}, &alternates);
    EXPECT_EQ(namesOf(shown->live), QStringList({"Arena", "Other"}));
    ASSERT_EQ(alternates.size(), 1);
    EXPECT_EQ(alternates.value("live:2"), MediaList{(*catalog->live)[0]});
}

TEST(BuildViewTest, EditsApplyAfterSortingAndMerging)
{
    const CatalogPtr catalog =
        makeCatalog({{"1", "All"}}, {}, {},
                    {item(MediaKind::live, "1", "Delta", "1"), item(MediaKind::live, "2", "Bravo", "1"),
                     item(MediaKind::live, "3", "Charlie HD", "1"), item(MediaKind::live, "4", "Charlie", "1"),
                     item(MediaKind::live, "5", "Alpha", "1"), item(MediaKind::live, "6", "Echo", "1")},
                    {}, {});
    // Sorting and merging give Alpha, Bravo, Charlie HD, Delta, Echo. The edits then rename Bravo
    // to Zulu in place, remove Echo and move the pinned Delta to the front.
    Rules rules{.mergeDuplicates = true, .sortAz = true};
    rules.edits.put("live:2", {.name = QStringLiteral("Zulu"), .providerName = QStringLiteral("Bravo")});
    rules.edits.put("live:6", {.providerName = QStringLiteral("Echo"), .hidden = true});
    rules.edits.pins() = {"live:1", "live:4"}; // Charlie merged away behind Charlie HD
    Alternates alternates;
    const CatalogPtr shown = view(catalog, rules, &alternates);
    // The renamed channel keeps the place of its provider name; the pin on the merged copy does nothing.
    EXPECT_EQ(namesOf(shown->live), QStringList({"Delta", "Alpha", "Zulu", "Charlie HD"}));
    EXPECT_EQ(alternates.value("live:3"), MediaList{(*catalog->live)[3]});

    // Pins and edits alone make a new catalog with the other lists unchanged in content.
    ChannelEdits pinOnly;
    pinOnly.pins() = {"live:6"};
    const CatalogPtr pinned = view(catalog, {.edits = pinOnly});
    ASSERT_NE(pinned, catalog);
    EXPECT_EQ(namesOf(pinned->live).front(), "Echo");
    // Pinning moves a channel and does not duplicate it, so the size stays the same.
    EXPECT_EQ(pinned->live->size(), catalog->live->size());
}

TEST(BuildViewTest, RemembersNothingAcrossCatalogsWithReusedLists)
{
    // Several catalogs built and dropped in turn, so that list objects may reuse the
    // memory of earlier ones: every view must still follow its own catalog.
    for (int round = 0; round < 8; ++round) {
        MediaList live;
        for (int i = 0; i < 5; ++i) {
            // Multiplying by 3 modulo 5 visits each rank once, so every round holds the letters A
            // to E in a shuffled order; round 0 gives A, D, B, E, C.
            const int rank = (i * 3 + round) % 5;
            // Both character pointers belong to temporaries that live until this statement ends,
            // so they are valid for the call to item() but not beyond it.
            live.push_back(
                item(MediaKind::live, std::to_string(i).c_str(),
                     (QStringLiteral("Ch ") + QChar(u'A' + rank) + (round % 2 ? QStringLiteral(" HD") : QString()))
                         .toUtf8()
                         .constData(),
                     "1"));
        }
        const CatalogPtr catalog = makeCatalog({{"1", "All"}}, {}, {}, live, {}, {});
        const CatalogPtr shown = view(catalog, {.mergeDuplicates = true, .sortAz = true});
        // Odd rounds add " HD" to the names, so a result remembered from the round before would
        // show up as a wrong suffix.
        const QString suffix = round % 2 ? QStringLiteral(" HD") : QString();
        EXPECT_EQ(namesOf(shown->live),
                  QStringList({"Ch A" + suffix, "Ch B" + suffix, "Ch C" + suffix, "Ch D" + suffix, "Ch E" + suffix}))
            << round;
    }
}

TEST(BuildViewTest, GeneratedProviderCatalogSortsEveryListAndMergesItsCopies)
{
    // Big enough that the film list is sorted on a worker thread.
    const CatalogPtr catalog = fixtures::providerCatalog({.live = 3'000, .movies = 25'000, .series = 500});
    Alternates alternates;
    const CatalogPtr shown = view(catalog, {.mergeDuplicates = true, .sortAz = true}, &alternates);

    // Compares each name with its predecessor in lower case, the same form the sorting uses. The
    // pointers avoid copying the list handles.
    for (const MediaListPtr *list : {&shown->movies, &shown->series}) {
        for (std::size_t i = 1; i < (*list)->size(); ++i)
            ASSERT_LE((*(*list))[i - 1]->name.toLower(), (*(*list))[i]->name.toLower()) << i;
    }
    EXPECT_EQ(shown->movies->size(), catalog->movies->size());
    std::size_t copies = 0;
    // Iterating over a const view keeps the Qt container from detaching and copying its data.
    for (const MediaList &others : std::as_const(alternates))
        copies += others.size();
    // Each loaded channel must be either shown or listed as an alternate. The check for at least
    // one copy comes first, because without merged copies the sum would prove nothing about
    // merging.
    EXPECT_GT(copies, 0u);
    EXPECT_EQ(shown->live->size() + copies, catalog->live->size());

    // A second build over the same lists reuses what the first worked out.
    Alternates again;
    const CatalogPtr second = view(catalog, {.mergeDuplicates = true, .sortAz = true}, &again);
    EXPECT_EQ(*second->movies, *shown->movies);
    EXPECT_EQ(namesOf(second->live), namesOf(shown->live));
    // For the alternates, just the number of entries is compared, whereas the films must match
    // item by item and the channels name by name.
    EXPECT_EQ(again.size(), alternates.size());
}
