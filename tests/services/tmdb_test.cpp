/*
 * Checks cleanTitle against a table that pairs a raw title with the text that must be left. One
 * loop passes the rows to the function as UTF-8, so accented letters such as É arrive as real
 * characters. Rows that lose something (a capital-letter tag at the start, a bracketed part, a
 * release word, a year) stand next to near misses that must survive.
 */
#include "services/tmdb.h"

#include <gtest/gtest.h>

using namespace brintle;

TEST(CleanTitle, Table)
{
    // In the first row "UK:", "(2019)", "[4K]" and "HEVC" all go, and so do the blanks around
    // them. In "[VIP] FR | Amélie" the tag reaches the start only once the bracket is gone, so
    // brackets have to be removed before the tag is looked for.
    const struct {
        const char *label;
        const char *name;
        const char *clean;
    } cases[] = {
        {"tag, year, brackets and codec", "UK: The Long Road (2019) [4K] HEVC", "The Long Road"},
        {"a quality word alone", "4K", ""},
        {"empty", "", ""},
        {"plain title unchanged", "The Long Road", "The Long Road"},
        {"letter case kept", "the LONG road", "the LONG road"},
        {"brackets of different kinds close each other", "Title (Extended] Cut", "Title Cut"},
        {"curly brackets", "Title {VIP} Two", "Title Two"},
        {"nested brackets end at the first closing one", "A (b (c) d) e", "A d) e"},
        {"an unclosed bracket stays", "Title (Extended", "Title (Extended"},
        {"a stray closing bracket stays", "Title) Two", "Title) Two"},
        {"a tag revealed by a removed bracket", "[VIP] FR | Amélie", "Amélie"},
        {"three-letter tag with a dash", "ITA - La vita", "La vita"},
        {"tag without blanks", "DE:Der Film", "Der Film"},
        {"lower-case tag stays", "uk: Title", "uk: Title"},
        {"four capitals are no tag", "USAX: Title", "USAX: Title"},
        {"one capital is no tag", "X: Title", "X: Title"},
        {"a tag without a separator stays", "UK Title", "UK Title"},
        {"a tag in the middle stays", "Title UK: Other", "Title UK: Other"},
        {"release words in any case", "Dune Part Two 2160p x265 MULTI VoStFr uhd FHD sd 720P 1080p X264",
         "Dune Part Two"},
        {"only whole words", "HDTV Shdw 4Kids", "HDTV Shdw 4Kids"},
        {"a word after a dash", "Film-HD", "Film-"},
        {"an underscore joins words", "Film_HD", "Film_HD"},
        {"a letter beyond ASCII joins words", "ÉHD Amélie HD", "ÉHD Amélie"},
        {"years of both centuries", "Heat 1995 Remake 2024", "Heat Remake"},
        {"a year-like title is a year", "Blade Runner 2049", "Blade Runner"},
        {"other four-digit numbers stay", "Film 1875 3000", "Film 1875 3000"},
        {"a year inside a longer number or word stays", "Room2019 12019 20190", "Room2019 12019 20190"},
        {"blanks collapse", "  Tabs\tand\n lines  ", "Tabs and lines"},
    };
    // A failed EXPECT_EQ does not end the loop, so one run reports all the failing rows by label.
    for (const auto &c : cases)
        EXPECT_EQ(cleanTitle(QString::fromUtf8(c.name)), QString::fromUtf8(c.clean)) << c.label;
}
