/*
 * Checks how a language is read from category and title texts, and how items are counted per
 * language. languageOf tries several notations, including language codes, bracketed tags, language
 * words and the country table. languageCodeOf puts the category ahead of the item's name, and
 * languagesIn builds its tally on the same two sources.
 */
#include "services/catalog/languages.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

#include <set>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::film;
using brintle::test::nextId;
using brintle::test::show;

namespace {

// Turns a null result into an empty string, which is how the case table writes "no language".
QString codeOf(const QString &text)
{
    const Language *language = languageOf(text);
    return language ? language->code : QString();
}

} // namespace

TEST(Languages, TableHoldsEveryLanguageWithUniqueAliases)
{
    const std::vector<Language> &table = languages();
    ASSERT_EQ(table.size(), 34u);
    EXPECT_EQ(table[9].code, u"uk");
    // The code of this entry is not one of its aliases. Otherwise "UK: Drama" would read as
    // Ukrainian instead of reaching English through the country GB.
    EXPECT_FALSE(table[9].aliases.contains(u"uk"_s));
    EXPECT_FALSE(table[24].aliases.contains(u"id"_s));
    EXPECT_FALSE(table[31].aliases.contains(u"no"_s));
    std::set<QString> aliases;
    for (const Language &language : table)
        for (const QString &alias : language.aliases)
            EXPECT_TRUE(aliases.insert(alias).second) << alias.toStdString();
    EXPECT_EQ(languageName(u"pt"_s), u"Portuguese");
    // An unknown code is returned unchanged instead of an empty name.
    EXPECT_EQ(languageName(u"xx"_s), u"xx");
    EXPECT_EQ(languageOfCountry(u"GB"_s)->code, u"en");
    EXPECT_EQ(languageOfCountry(u"NO"_s)->code, u"no");
    // A country may have no language assigned, so the result can be null and needs a check before
    // use.
    EXPECT_EQ(languageOfCountry(u"BE"_s), nullptr);
}

TEST(Languages, LanguageOfReadsCodesTagsWordsAndCountries)
{
    // A code counts when it is marked, as in "EN |" or "( ita )", but not as a bare short word:
    // the "de" in "Cafe de Flore" is ignored. A bracket without a language does not end the
    // search, so "[HD] [Latino]" still gives Spanish.
    const struct {
        const char *label;
        const char *text;
        const char *expected;
    } cases[] = {
        {"leading code and bar", "EN | Movies", "en"},
        {"leading three-letter code", "[ger] Kino", "de"},
        {"leading uk is the kingdom, not the language", "UK: Drama", "en"},
        {"bracketed release tag", "Amelie (2001) [VOSTFR]", "fr"},
        {"bracketed tag with blanks", "Film ( ita )", "it"},
        {"bracketed uk tag skipped, no country rule", "The Crown [UK]", ""},
        {"later bracket after a non-language one", "Movie [HD] [Latino]", "es"},
        {"language word", "Kyiv stories ukrainian", "uk"},
        {"native word", "Новости русский", "ru"},
        {"word in another script with a tag", "أخبار عربي", "ar"},
        {"accented alias", "Película en español", "es"},
        {"short word does not count", "Cafe de Flore", ""},
        {"word with apostrophe stays one word", "l'english", ""},
        {"country name through the country table", "Deutschland", "de"},
        {"country first segment", "Brasil | Novelas", "pt"},
        {"country without a language", "Belgium | News", ""},
        {"nothing", "Sports Extra", ""},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.label;
}

TEST(Languages, CategoryDecidesAndItemNameIsTheFallback)
{
    // The same title is asked with three category names. Its own tag [ESP] matters just when the
    // category yields no language.
    const MediaItemPtr spanishTitle = film(nextId(), "Casa de papel [ESP]", "1");
    EXPECT_EQ(languageCodeOf(spanishTitle, u"FR | Films"_s), u"fr"_s); // the category wins
    EXPECT_EQ(languageCodeOf(spanishTitle, u"Action"_s), u"es"_s);
    EXPECT_EQ(languageCodeOf(spanishTitle, QString()), u"es"_s); // empty names are cached too
    EXPECT_EQ(languageCodeOf(film(nextId(), "Plain title", "1"), QString()), std::nullopt);
}

TEST(Languages, LanguagesInCountsPerLanguageMostFirst)
{
    // B and C count as Polish through their category. A and E fall back to their tags, F follows
    // its series category, and D names no language and is not counted.
    const MediaList items = {film(nextId(), "A [ENG]", "1"), film(nextId(), "B", "2"),       film(nextId(), "C", "2"),
                             film(nextId(), "D", "3"),       film(nextId(), "E [ITA]", "3"), show(nextId(), "F", "1")};
    int lookups = 0;
    const auto counts = languagesIn(items, [&](const MediaItemPtr &entry) {
        // Counts the calls to show that the category name is asked once per kind and category id,
        // not once per item. The kind has to be part of that key: id "1" means "Misc" for films
        // and "Deutsch" for series.
        ++lookups;
        if (entry->kind == MediaKind::series)
            return u"Deutsch"_s;
        return entry->cat == u"2" ? u"Polski"_s : u"Misc"_s;
    });
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0].first->code, u"pl");
    EXPECT_EQ(counts[0].second, 2);
    QStringList singles;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].second, 1);
        singles.append(counts[i].first->code);
    }
    // The three languages with a single item tie, so they are compared without regard to order.
    singles.sort();
    EXPECT_EQ(singles, (QStringList{"de", "en", "it"}));
    EXPECT_EQ(lookups, 4); // movie:1, movie:2, movie:3, series:1
}
