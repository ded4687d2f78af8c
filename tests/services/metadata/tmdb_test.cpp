/*
 * Pins how a provider's title name and the JSON answers of TMDB become the details shown for a
 * title. The steps tested are cleaning the name, taking an id from a search answer, choosing an
 * age rating, reading a details object and merging the result with the provider's own facts. JSON
 * comes from literals parsed in place, so a row shows its whole input. The table loops stream a
 * row's label into the failure, because the failing source line is the same for each row.
 */
#include "services/metadata/tmdb.h"
#include "services/metadata/tmdb_read.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;

// The rows fix an order as well as single rules. Brackets go before the leading tag is looked for:
// in "[VIP] FR | Amélie" the FR reaches the front only once "[VIP]" is gone, and a tag counts only
// at the front. Blanks are collapsed after the removals, or "Title (Extended] Cut" would keep two
// blanks in the middle.
TEST(CleanTitle, Table)
{
    // Rows come in pairs that bound a rule from both sides. A tag is two or three capitals
    // followed by a separator, so "UK:" and "ITA -" go while "X:", "USAX:" and "uk:" stay. A year
    // starts with 19 or 20, so 2049 goes and 1875 stays. A bracket ends at the first closing one
    // of any kind: "A (b (c) d) e" loses "(b (c)" and becomes "A d) e".
    const struct {
        const char *label;
        const char *name;
        // May be empty: a name made only of release words, such as "4K", cleans to nothing and
        // does not fall back to the raw name.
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
    // Both sides are decoded as UTF-8. Read as Latin-1, the É in "ÉHD" would become two other
    // characters, and the row would no longer test that a letter beyond ASCII joins a word.
    for (const auto &c : cases)
        EXPECT_EQ(cleanTitle(QString::fromUtf8(c.name)), QString::fromUtf8(c.clean)) << c.label;
}

// The two types keep their ratings in different shapes. A series has one rating directly in each
// country entry, a film has a list of dates per country with a certification in each. In both, the
// first non-blank US value wins wherever it stands, then the first non-blank value of another
// country in list order, and the winner is trimmed.
TEST(CertificationOf, Table)
{
    const struct {
        const char *label;
        // Decides which block is read. The block of the other type is ignored even when it is the
        // only one present.
        const char *type;
        const char *details;
        // Empty when no usable rating exists. Blank values count as missing, so a US entry holding
        // only "" lets the "15" of GB through.
        std::optional<QString> rating;
    } cases[] = {
        {"series: US wins over an earlier country", "tv",
         R"({"content_ratings":{"results":[{"iso_3166_1":"DE","rating":"16"},{"iso_3166_1":"US","rating":"TV-MA"}]}})",
         QStringLiteral("TV-MA")},
        {"series: no US, the first non-blank one, trimmed", "tv",
         R"({"content_ratings":{"results":[{"iso_3166_1":"DE","rating":" "},{"iso_3166_1":"FR","rating":" 12 "},
            {"iso_3166_1":"NL","rating":"9"}]}})",
         QStringLiteral("12")},
        {"series: a blank US rating does not win", "tv",
         R"({"content_ratings":{"results":[{"iso_3166_1":"US","rating":""},{"iso_3166_1":"GB","rating":"15"}]}})",
         QStringLiteral("15")},
        {"series: a number as rating", "tv", R"({"content_ratings":{"results":[{"iso_3166_1":"DE","rating":16}]}})",
         QStringLiteral("16")},
        {"series: entries that are no objects are skipped", "tv",
         R"({"content_ratings":{"results":["US",3,null,{"iso_3166_1":"US","rating":"TV-14"}]}})",
         QStringLiteral("TV-14")},
        {"series: the country code is case-sensitive", "tv",
         R"({"content_ratings":{"results":[{"iso_3166_1":"us","rating":"A"},{"iso_3166_1":"US","rating":"B"}]}})",
         QStringLiteral("B")},
        {"series: no rating at all", "tv", R"({"content_ratings":{"results":[{"iso_3166_1":"US"}]}})", std::nullopt},
        {"film: US wins wherever it stands", "movie",
         R"({"release_dates":{"results":[{"iso_3166_1":"GB","release_dates":[{"certification":"12A"}]},
            {"iso_3166_1":"US","release_dates":[{"certification":" "},{"certification":" R "}]}]}})",
         QStringLiteral("R")},
        {"film: foreign ratings only, the first non-blank one", "movie",
         R"({"release_dates":{"results":[{"iso_3166_1":"FR","release_dates":[{"certification":""}]},
            {"iso_3166_1":"DE","release_dates":[{"note":"x"},{"certification":" 12 "}]},
            {"iso_3166_1":"NL","release_dates":[{"certification":"9"}]}]}})",
         QStringLiteral("12")},
        {"film: a US entry with blank dates only", "movie",
         R"({"release_dates":{"results":[{"iso_3166_1":"US","release_dates":[{"certification":""}]},
            {"iso_3166_1":"GB","release_dates":[{"certification":"15"}]}]}})",
         QStringLiteral("15")},
        {"film: the series block is not read", "movie",
         R"({"content_ratings":{"results":[{"iso_3166_1":"US","rating":"TV-MA"}]}})", std::nullopt},
        {"series: the film block is not read", "tv",
         R"({"release_dates":{"results":[{"iso_3166_1":"US","release_dates":[{"certification":"R"}]}]}})",
         std::nullopt},
        {"results that are no list", "tv", R"({"content_ratings":{"results":{"iso_3166_1":"US"}}})", std::nullopt},
        {"no block", "movie", R"({"title":"x"})", std::nullopt},
    };
    // The comparison is between optionals, so "no rating" and an empty text are different results
    // and a blank rating passed through would fail.
    for (const auto &c : cases)
        EXPECT_EQ(certificationOf(Json::parse(c.details), QString::fromLatin1(c.type)), c.rating) << c.label;
}

// Shared pointers compare by address, so these checks demand the same object back and not an equal
// copy. With both sides missing the answer is null, which callers have to expect.
TEST(MergeInfo, MissingSidesAnswerTheOtherItself)
{
    const auto web = std::make_shared<const TmdbInfo>(TmdbInfo{.overview = QStringLiteral("Web")});
    EXPECT_EQ(mergeInfo(nullptr, nullptr), nullptr);
    EXPECT_EQ(mergeInfo(web, nullptr), web);
    EXPECT_EQ(mergeInfo(nullptr, web), web);
}

// Each field is decided on its own, with the first argument preferred. What counts as missing
// depends on the kind of field: a text when it is blank, a number when it is unset, a list when it
// is empty. The two inputs are filled so that these cases meet in one merge.
TEST(MergeInfo, FieldByFieldFirstWinning)
{
    TechInfo tech;
    tech.videoCodec = QStringLiteral("h264");
    tech.width = 1920;
    tech.height = 1080;
    TmdbInfo web;
    // Blanks instead of an empty text, so that a plain emptiness check would wrongly let this side
    // win.
    web.overview = QStringLiteral("  ");
    // The trailing blank shows that trimming serves only the test for blankness; the winning text
    // is passed on as it came.
    web.certification = QStringLiteral("PG ");
    web.status = QStringLiteral("Released");
    // Set, though zero. Treating 0 as missing would let the provider's 6.5 replace it.
    web.voteAverage = 0.0;
    web.poster = QStringLiteral("web.jpg");
    web.cast = {QStringLiteral("Web Actor")};
    web.directors = {};
    web.genres = {};
    TmdbInfo provider;
    provider.overview = QStringLiteral("Plot");
    provider.certification = QStringLiteral("12");
    provider.status = QStringLiteral("Ended");
    // The web side leaves the network unset, so this tab is the last candidate. It must still end
    // as no value and not be handed on for want of a better one.
    provider.network = QStringLiteral("\t");
    provider.tagline = QStringLiteral("Provider tagline");
    provider.voteAverage = 6.5;
    provider.year = QStringLiteral("2019");
    provider.poster = QStringLiteral("provider.jpg");
    provider.runtime = 95;
    // Both sides have a cast, and the result holds only the web one: lists are chosen whole, not
    // joined.
    provider.cast = {QStringLiteral("Provider Actor")};
    // The web side sets a cast but no people, so the merged object takes the two lists from
    // different sides. Code using both must not expect them to match by index or length.
    provider.people = {Person{QStringLiteral("Provider Actor"), std::nullopt, std::nullopt}};
    provider.genres = {QStringLiteral("Drama")};
    provider.directors = {QStringLiteral("Provider Director")};
    provider.tech = tech;

    // The order of the arguments is the priority: web first, provider second.
    const TmdbInfoPtr merged =
        mergeInfo(std::make_shared<const TmdbInfo>(web), std::make_shared<const TmdbInfo>(provider));
    // Fatal, because the lines below dereference the pointer.
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->overview, QStringLiteral("Plot")) << "a blank text gives way";
    EXPECT_EQ(merged->certification, QStringLiteral("PG ")) << "a winning text stays untrimmed";
    EXPECT_EQ(merged->status, QStringLiteral("Released"));
    EXPECT_EQ(merged->network, std::nullopt) << "blank on both sides";
    EXPECT_EQ(merged->tagline, QStringLiteral("Provider tagline"));
    EXPECT_EQ(merged->voteAverage, 0.0) << "a present number wins even at 0";
    EXPECT_EQ(merged->year, QStringLiteral("2019"));
    EXPECT_EQ(merged->poster, QStringLiteral("web.jpg"));
    EXPECT_EQ(merged->runtime, 95);
    EXPECT_EQ(merged->cast, QStringList{QStringLiteral("Web Actor")});
    // Fatal as well, since the next check reads element 0.
    ASSERT_EQ(merged->people.size(), 1u) << "an empty list gives way";
    EXPECT_EQ(merged->people[0].name, QStringLiteral("Provider Actor"));
    EXPECT_EQ(merged->genres, QStringList{QStringLiteral("Drama")});
    EXPECT_EQ(merged->directors, QStringList{QStringLiteral("Provider Director")});
    EXPECT_TRUE(merged->countries.isEmpty());
    ASSERT_TRUE(merged->tech);
    // The resolution is worked out from the width and height set above: 1920 by 1080 gives
    // "1080p".
    EXPECT_EQ(merged->tech->resolution(), QStringLiteral("1080p")) << "the provider's file facts come through";
    EXPECT_EQ(merged->trailer, std::nullopt);
}

// A member of the wrong type makes the whole reading throw instead of yielding a half-filled
// result. The second half shows the limits of that strictness: null counts as missing, and names
// inside lists are converted or skipped.
TEST(TmdbAnswers, AMemberOfAnUnexpectedTypeFailsTheReading)
{
    const struct {
        const char *label;
        const char *details;
    } cases[] = {
        {"overview as a number", R"({"overview":5})"},
        {"score as text", R"({"vote_average":"7.5"})"},
        {"running time as text", R"({"runtime":"90"})"},
        {"running time beyond any count", R"({"runtime":1e300})"},
        {"genres as an object", R"({"genres":{"name":"Drama"}})"},
        {"cast as text", R"({"credits":{"cast":"everyone"}})"},
        {"credits as a list", R"({"credits":[]})"},
        {"tagline as a flag", R"({"tagline":false})"},
        {"poster as a number", R"({"poster_path":12})"},
        {"a details list", R"([])"},
    };
    // Parsing happens inside the checked statement and throws on bad syntax too, so a row must
    // hold valid JSON to prove anything about the reading. The cast to void drops the result, as
    // only the exception matters.
    for (const auto &c : cases)
        EXPECT_ANY_THROW((void)tmdbInfoOf(Json::parse(c.details), u"movie", QStringLiteral("https://img"))) << c.label;

    // Read as a series, so the year comes from first_air_date and the network from the networks
    // list. The country entry without a name adds nothing, which leaves two of three.
    const TmdbInfo lenient =
        tmdbInfoOf(Json::parse(R"({"overview":null,"production_countries":[{"name":"France"},{"name":7},{"iso":"x"}],
                        "networks":[{"name":12}],"first_air_date":"2011-04-17","runtime":44.9})"),
                   u"tv", QStringLiteral("https://img"));
    EXPECT_EQ(lenient.overview, std::nullopt) << "null is missing";
    EXPECT_EQ(lenient.countries, (QStringList{QStringLiteral("France"), QStringLiteral("7")}))
        << "names that are no text become text";
    EXPECT_EQ(lenient.network, QStringLiteral("12"));
    // The first four characters of "2011-04-17".
    EXPECT_EQ(lenient.year, QStringLiteral("2011"));
    // Cut off, not rounded: 44.9 minutes would round to 45.
    EXPECT_EQ(lenient.runtime, 44);
}

// The id becomes part of a request path, so only a JSON integer is accepted. A text such as
// "550/../../account" would change which path is asked for, and even the harmless-looking "550" is
// refused because the type decides, not the content.
TEST(TmdbAnswers, OnlyAWholeNumberIdReachesARequestPath)
{
    const struct {
        const char *label;
        const char *search;
        // Signed 64-bit. The value 18446744073709551615 fits an unsigned 64-bit number but not
        // this one, and a plain conversion would turn it into -1.
        std::optional<qint64> id;
    } cases[] = {
        {"a number", R"({"results":[{"id":550},{"id":1}]})", 550},
        {"the first result only", R"({"results":[{"id":"x"},{"id":1}]})", std::nullopt},
        {"text", R"({"results":[{"id":"550"}]})", std::nullopt},
        {"a path", R"({"results":[{"id":"550/../../account"}]})", std::nullopt},
        {"a fraction", R"({"results":[{"id":550.5}]})", std::nullopt},
        {"beyond 64 bits", R"({"results":[{"id":18446744073709551615}]})", std::nullopt},
        {"no id", R"({"results":[{"title":"x"}]})", std::nullopt},
        {"no results", R"({"results":[]})", std::nullopt},
        {"results that are no list", R"({"results":{"id":1}})", std::nullopt},
    };
    // An unusable first result ends the search: with "x" followed by 1 the answer is empty, not 1.
    for (const auto &c : cases)
        EXPECT_EQ(firstResultId(Json::parse(c.search)), c.id) << c.label;
}
