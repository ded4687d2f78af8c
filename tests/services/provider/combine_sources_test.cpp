/*
 * Checks how combineSources joins a main catalog with named extras. Main entries come first and
 * unchanged, then those of the extras in the order given, with the source name put before their
 * ids and added to category names that are already taken. The catalogs are built in memory, and
 * idAndName flattens categories to text so that one comparison covers ids, names and order.
 */
#include "services/provider/combine_sources.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::textsOf;

namespace {

// The archive and guide values are filled in so that a test can see them survive tagging, while id
// and category change.
MediaItemPtr item(const char *id, const char *cat, MediaKind kind = MediaKind::live)
{
    MediaItem i;
    i.id = QString::fromLatin1(id);
    i.name = QStringLiteral("Item ") + i.id;
    i.kind = kind;
    i.cat = QString::fromLatin1(cat);
    i.url = QStringLiteral("http://s/") + i.id;
    i.arch = 2;
    i.epg = QStringLiteral("e") + i.id;
    return makeItem(std::move(i));
}

// A category as "id=name".
QString idAndName(const Category &category)
{
    return category.id + QLatin1Char('=') + category.name;
}

} // namespace

TEST(CombineSourcesTest, NoExtrasAnswersTheMainCatalogItself)
{
    const CatalogPtr main = makeCatalog({{"1", "News"}}, {}, {}, {item("1", "1")}, {}, {});
    // Compares pointers, so an equal copy would fail.
    EXPECT_EQ(combineSources(main, {}), main);
}

TEST(CombineSourcesTest, ExtrasAreTaggedAndClashingNamesSuffixed)
{
    const CatalogPtr main = makeCatalog({{"1", "Sports"}}, {{"9", "Films"}}, {}, {item("1", "1")},
                                        {item("5", "9", MediaKind::movie)}, {}, std::nullopt);
    // "sports" clashes with the main "Sports" although the case differs, and the second "News"
    // clashes with the first one of its own source.
    const CatalogPtr backup = makeCatalog({{"1", "sports"}, {"2", "News"}, {"3", "News"}}, {}, {{"s", "Shows"}},
                                          {item("1", "1"), item("2", "")}, {}, {item("7", "s", MediaKind::series)},
                                          QStringLiteral("http://g/backup.xml"));
    const CatalogPtr spare = makeCatalog({{"n", "NEWS"}}, {{"f", "Films"}}, {}, {item("1", "n")}, {}, {});
    const CatalogPtr combined = combineSources(main, {{"Backup", backup}, {"Spare", spare}});

    // Names taken by an earlier extra count too: "NEWS" from Spare meets "News" from Backup and
    // gets its suffix.
    EXPECT_EQ(textsOf(*combined->liveCategories, idAndName),
              (QStringList{"1=Sports", "Backup:1=sports (Backup)", "Backup:2=News", "Backup:3=News (Backup)",
                           "Spare:n=NEWS (Spare)"}));
    EXPECT_EQ(textsOf(*combined->movieCategories, idAndName), (QStringList{"9=Films", "Spare:f=Films (Spare)"}));
    EXPECT_EQ(textsOf(*combined->seriesCategories, idAndName), (QStringList{"Backup:s=Shows"}));

    ASSERT_EQ(combined->live->size(), 4u);
    EXPECT_EQ(combined->live->at(0), main->live->at(0)) << "main items are shared, not copied";
    const MediaItem &tagged = *combined->live->at(1);
    EXPECT_EQ(tagged.key(), "live:Backup:1");
    EXPECT_EQ(tagged.cat, "Backup:1");
    EXPECT_EQ(tagged.src, "Backup");
    EXPECT_EQ(tagged.arch, 2);
    EXPECT_EQ(tagged.epg, "e1");
    EXPECT_EQ(tagged.url, "http://s/1");
    const MediaItem &uncategorised = *combined->live->at(2);
    // An item without a category keeps the empty text; a bare "Backup:" would point to a category
    // that does not exist.
    EXPECT_EQ(uncategorised.cat, "");
    EXPECT_EQ(uncategorised.src, "Backup");
    EXPECT_EQ(combined->live->at(3)->key(), "live:Spare:1");
    ASSERT_EQ(combined->series->size(), 1u);
    EXPECT_EQ(combined->series->front()->key(), "series:Backup:7");
    EXPECT_EQ(combined->movies->size(), 1u);
    // The main catalog has no guide address here, so one taken from Backup would show.
    EXPECT_FALSE(combined->guideUrl) << "extras' guides are not taken";
}
