/*
 * Checks how a country is read from the start of a text, what label remains once the country part
 * is dropped, and how a catalog's live channels are grouped by country. The category name is
 * consulted first and the channel name second. Both text tests share one table layout and cover
 * the same notations: brackets, a code with a separator, and a leading country name.
 */
#include "services/catalog/countries.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

#include <set>

using namespace brintle;
using brintle::test::channel;

namespace {

struct TextCase {
    const char *label;
    const char *text;
    const char *expected; // country code, label, or "" for none
};

// No country becomes an empty string, so a row with "" expects a null result from countryOf.
QString codeOf(const char *text)
{
    const Country *country = countryOf(QString::fromUtf8(text));
    return country ? country->code : QString();
}

} // namespace

TEST(Countries, TableHoldsEveryCountryOnceWithUniqueAliases)
{
    const std::vector<Country> &table = countries();
    ASSERT_EQ(table.size(), 53u);
    EXPECT_EQ(table.front().code, u"US");
    EXPECT_EQ(table[9].code, u"GB");
    EXPECT_EQ(table[9].aliases, (QStringList{"gb", "uk", "gbr", "united kingdom", "britain", "england"}));
    EXPECT_EQ(table[13].lat, 39.5);
    EXPECT_EQ(table.back().name, u"New Zealand");
    // Insertion fails if an alias was seen before, under the same or another country. A shared
    // alias would make the country of a text ambiguous.
    std::set<QString> aliases;
    for (const Country &country : table)
        for (const QString &alias : country.aliases)
            EXPECT_TRUE(aliases.insert(alias).second) << alias.toStdString();
}

TEST(Countries, CountryOfFindsCodesSegmentsAndLeadingNames)
{
    // A short code needs brackets or a separator to count: "US: News" is a country, "us news" is
    // not. A full name needs a blank or separator after it, which rules out "Germanys Best". Later
    // segments are not searched, so "XX | Italia" gives nothing.
    const TextCase cases[] = {
        {"bracketed code", "[UK] Sports", "GB"},
        {"parenthesised code after blanks", "  (de) Sport", "DE"},
        {"code and colon", "US: News", "US"},
        {"code and bar", "FR| Cinema", "FR"},
        {"three-letter code and hyphen", "GER - Kino", "DE"},
        {"code after a bar", "|ES| Deportes", "ES"},
        {"leading name and blank", "Germany Sport", "DE"},
        {"two-word leading name", "United Kingdom Drama", "GB"},
        {"first segment", "France | Sports", "FR"},
        {"first segment in any case", "BRASIL / Futebol", "BR"},
        {"code that is no country goes on", "XX | Italy Sport", ""},
        {"code that is no country, country name later", "XX | Italia", ""},
        {"leading word that is no code", "TV: News", ""},
        {"four letters glued to the bracket", "[USAA] Sports", ""},
        {"short code as first segment does not count", "usa", ""},
        {"short code as a word does not count", "us news", ""},
        {"name without the blank after it", "Germanys Best", ""},
        {"blank text", "   ", ""},
        {"empty text", "", ""},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(codeOf(c.text), QString::fromUtf8(c.expected)) << c.label;
}

TEST(Countries, CategoryLabelDropsTheCountryPart)
{
    // Without a country the text comes back whole, apart from trimming. When a leading name gives
    // the country, its entire segment goes: "Germany Sport / Live" leaves "Live". If nothing is
    // left, the label is "General".
    const TextCase cases[] = {
        {"prefixed code only", "UK:", "General"},
        {"bracketed code", "[FR] Cinema", "Cinema"},
        {"segments joined", "Spain | Sports | HD", "Sports HD"},
        {"name without country comes back trimmed", "  Kids Channels  ", "Kids Channels"},
        {"code that is no country kept", "XX | Movies", "XX | Movies"},
        {"leading name as first segment", "Germany Sport / Live", "Live"},
        {"empty", "", "General"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(categoryLabel(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.label;
}

TEST(Countries, GroupByCountryFollowsCategoriesThenNames)
{
    // Category 2 names no country and category 9 is not listed, so channels 2 and 6 are placed by
    // their own names. "Nowhere TV" has no country in either text and joins no group.
    const CatalogPtr catalog =
        makeCatalog({{"1", "UK | News"}, {"2", "Sports"}, {"3", "DE: Film"}}, {}, {},
                    {channel("1", "BBC One", "1"), channel("2", "US: ESPN", "2"), channel("3", "Sky News", "1"),
                     channel("4", "ProSieben", "3"), channel("5", "Nowhere TV", "2"), channel("6", "FR: TF1", "9"),
                     channel("7", "ITV", "1")},
                    {}, {});
    const std::vector<CountryGroup> groups = groupByCountry(*catalog);
    ASSERT_EQ(groups.size(), 4u);
    // GB leads with three channels, which keep their catalog order even though channels of other
    // countries lie between them.
    EXPECT_EQ(groups[0].country->code, u"GB");
    ASSERT_EQ(groups[0].items.size(), 3u);
    EXPECT_EQ(groups[0].items[0]->name, u"BBC One");
    EXPECT_EQ(groups[0].items[2]->name, u"ITV");
    QStringList rest;
    for (std::size_t i = 1; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].items.size(), 1u);
        rest.append(groups[i].country->code);
    }
    // The remaining groups hold one channel each, and their order is not pinned down.
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"DE", "FR", "US"})); // by its name when the category is unknown

    // Channels without a recognisable country do not form a group of their own, so the result is
    // empty.
    const CatalogPtr unknown =
        makeCatalog({{"1", "Sports"}}, {}, {}, {channel("1", "Channel 5", "1"), channel("2", "Nowhere", "7")}, {}, {});
    EXPECT_TRUE(groupByCountry(*unknown).empty());
}
