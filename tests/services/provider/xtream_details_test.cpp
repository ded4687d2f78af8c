/*
 * Feeds literal JSON bodies to the readers of title details, episode lists and short guides and
 * compares what comes out, mostly through labelled tables. Two outcomes are kept apart: a body
 * that parses but holds nothing usable gives a null pointer, an empty list or an empty optional,
 * while broken JSON or a damaged list throws, and failureOf hands back the sentence for
 * comparison. The tests share just a constant login and can run in any order.
 */
#include "services/provider/xtream_details.h"

#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brintle;
using brintle::test::failureOf;

namespace {

// What is passed as rest lands after the closing brace of the info object, so it has to start with
// a comma.
TmdbInfoPtr info(const QByteArray &infoMembers, const QByteArray &rest = {})
{
    return parseInfo("{\"info\":{" + infoMembers + "}" + rest + "}");
}

const XtreamLogin kLogin(QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p"));

} // namespace

// A null result is not an error. A director, a country with a certification, or a height with a
// language do not earn a result on their own, while a poster, a rating, a trailer or a bitrate do
// in later tests.
TEST(ParseInfoTest, NoResultWithoutUsableInfo)
{
    struct Case {
        const char *label;
        const char *body;
    };
    const Case cases[] = {
        {"not an object", "[1]"},
        {"null", "null"},
        {"no info", R"({"movie_data":{"container_extension":"mkv"}})"},
        {"info is an array", R"({"info":[{"plot":"x"}]})"},
        {"info is a text", R"({"info":"plot"})"},
        {"empty info", R"({"info":{}})"},
        {"director alone", R"({"info":{"director":"Someone"}})"},
        {"country and certification alone", R"({"info":{"country":"FR","mpaa_rating":"PG"}})"},
        {"height and language alone", R"({"info":{"video":{"height":1080},"audio":{"tags":{"language":"en"}}}})"},
        {"texts that are null or blank", R"({"info":{"plot":"null","description":"  ","rating":"0","cast":" , ,"}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseInfo(QByteArray(c.body)), nullptr) << c.label;
}

TEST(ParseInfoTest, MalformedJsonFails)
{
    // The info object is complete and just the outer brace is missing, so a plot read before the
    // error must not come back as a result.
    EXPECT_EQ(failureOf([] { (void)parseInfo(QByteArray(R"({"info":{"plot":"x"})")); }),
              "The provider's title details is not valid JSON.");
}

TEST(ParseInfoTest, Pictures)
{
    struct Case {
        const char *label;
        const char *members;
        std::optional<QString> backdrop;
        std::optional<QString> poster;
    };
    // Rows that expect no picture carry a plot, because without a usable member parseInfo returns
    // null and the ASSERT below fails. For the poster, an empty or null value passes the search on
    // from movie_image to cover_big to cover.
    const Case cases[] = {
        {"backdrop array gives its first", R"("backdrop_path":["http://b/1"," http://b/2"],"plot":"x")",
         QStringLiteral("http://b/1"), std::nullopt},
        {"empty backdrop array", R"("backdrop_path":[],"plot":"x")", std::nullopt, std::nullopt},
        {"backdrop text trimmed", R"("backdrop_path":" http://b/t ")", QStringLiteral("http://b/t"), std::nullopt},
        {"backdrop text null", R"("backdrop_path":"null","plot":"x")", std::nullopt, std::nullopt},
        {"backdrop array of null", R"("backdrop_path":[null],"plot":"x")", std::nullopt, std::nullopt},
        {"poster prefers movie_image", R"("movie_image":"m","cover_big":"b","cover":"c")", std::nullopt,
         QStringLiteral("m")},
        {"poster falls to cover_big", R"("movie_image":"","cover_big":"b","cover":"c")", std::nullopt,
         QStringLiteral("b")},
        {"poster falls to cover", R"("movie_image":null,"cover":"c")", std::nullopt, QStringLiteral("c")},
    };
    for (const auto &c : cases) {
        const auto result = info(c.members);
        ASSERT_TRUE(result) << c.label;
        EXPECT_EQ(result->backdrop, c.backdrop) << c.label;
        EXPECT_EQ(result->poster, c.poster) << c.label;
    }
}

// The year is looked for in the first of releasedate, releaseDate and year that is present and not
// null. An empty releasedate counts as present, so the 2001 after it is not reached.
TEST(ParseInfoTest, RatingYearAndRuntime)
{
    struct Case {
        const char *label;
        const char *members;
        std::optional<double> vote;
        std::optional<QString> year;
        std::optional<int> runtime;
    };
    // Seconds become minutes rounded half up: 90 / 60 = 1.5 gives 2. Zero seconds or a non-integer
    // such as 5400.5 fall through to episode_run_time, which is taken even when it is 0; that row
    // has no plot, so a runtime of 0 still earns a result.
    const Case cases[] = {
        {"rating as text", R"("rating":"7.5")", 7.5, std::nullopt, std::nullopt},
        {"rating as number", R"("rating":8)", 8.0, std::nullopt, std::nullopt},
        {"rating zero", R"("rating":"0","plot":"x")", std::nullopt, std::nullopt, std::nullopt},
        {"rating abc", R"("rating":"abc","plot":"x")", std::nullopt, std::nullopt, std::nullopt},
        {"rating negative", R"("rating":-2,"plot":"x")", std::nullopt, std::nullopt, std::nullopt},
        {"rating infinite", R"("rating":"inf","plot":"x")", std::nullopt, std::nullopt, std::nullopt},
        {"year from releasedate", R"("releasedate":"2019-05-01")", std::nullopt, QStringLiteral("2019"), std::nullopt},
        {"year from releaseDate", R"("releasedate":null,"releaseDate":"1999")", std::nullopt, QStringLiteral("1999"),
         std::nullopt},
        {"year from year number", R"("year":2001)", std::nullopt, QStringLiteral("2001"), std::nullopt},
        {"empty releasedate stops the search", R"("releasedate":"","year":"2001","plot":"x")", std::nullopt,
         std::nullopt, std::nullopt},
        {"no year pattern", R"("releasedate":"1899-01-01","plot":"x")", std::nullopt, std::nullopt, std::nullopt},
        {"year inside text", R"("releasedate":"Released 12/03/2015")", std::nullopt, QStringLiteral("2015"),
         std::nullopt},
        {"duration_secs", R"("duration_secs":5400)", std::nullopt, std::nullopt, 90},
        {"duration_secs as text rounds half up", R"("duration_secs":"90")", std::nullopt, std::nullopt, 2},
        {"zero secs falls to episode_run_time", R"("duration_secs":0,"episode_run_time":"45")", std::nullopt,
         std::nullopt, 45},
        {"episode_run_time whatever its value", R"("episode_run_time":0)", std::nullopt, std::nullopt, 0},
        {"real secs fall through", R"("duration_secs":"5400.5","episode_run_time":45)", std::nullopt, std::nullopt, 45},
        {"huge secs give none", R"("duration_secs":"999999999999999999","plot":"x")", std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const auto &c : cases) {
        const auto result = info(c.members);
        ASSERT_TRUE(result) << c.label;
        EXPECT_EQ(result->voteAverage, c.vote) << c.label;
        EXPECT_EQ(result->year, c.year) << c.label;
        EXPECT_EQ(result->runtime, c.runtime) << c.label;
    }
}

TEST(ParseInfoTest, CastAndLists)
{
    // Texts are split, trimmed and stripped of empty pieces: "A, B,, C" gives three names. A cast
    // with names wins over actors, and an empty mpaa_rating lets age supply the certification.
    const auto a = info(R"("cast":"A, B,, C","actors":"X","genre":"Drama / Crime|Thriller",
                         "director":"D1,D2","country":"FR|  |BE","mpaa_rating":"","age":"16+")");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->cast, QStringList({"A", "B", "C"}));
    ASSERT_EQ(a->people.size(), 3u);
    EXPECT_EQ(a->people[1].name, "B");
    EXPECT_FALSE(a->people[1].role || a->people[1].photo);
    EXPECT_EQ(a->genres, QStringList({"Drama", "Crime", "Thriller"}));
    EXPECT_EQ(a->directors, QStringList({"D1", "D2"}));
    EXPECT_EQ(a->countries, QStringList({"FR", "BE"}));
    EXPECT_EQ(a->certification, "16+");
    EXPECT_FALSE(a->status || a->network || a->tagline || a->seasons || a->episodes);

    // An empty cast hands over to actors, and names and people both stop at eight of the ten
    // given.
    const auto ten = info(R"("cast":"","actors":"1,2,3,4,5,6,7,8,9,10")");
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->cast, QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(ten->people.size(), 8u);
}

// The key is the v parameter of a watch address or the last path segment of a short one, with or
// without a scheme. Text that is no address is itself the key once trimmed.
TEST(ParseInfoTest, TrailerKey)
{
    struct Case {
        const char *label;
        const char *trailer;
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"watch address", "https://www.youtube.com/watch?v=abc123&t=4", QStringLiteral("abc123")},
        {"short address", "https://youtu.be/xyz789", QStringLiteral("xyz789")},
        {"bare key", "  k3y  ", QStringLiteral("k3y")},
        {"address with an empty last segment", "https://youtu.be/", std::nullopt},
        {"address without scheme", "youtu.be/key9", QStringLiteral("key9")},
    };
    for (const auto &c : cases) {
        // The text is pasted without escaping, so a row must not hold quotes or backslashes. The
        // plot keeps the result non-null where no key is expected.
        const auto result = info(QByteArray(R"("plot":"x","youtube_trailer":")") + c.trailer + "\"");
        ASSERT_TRUE(result) << c.label;
        EXPECT_EQ(result->trailer, c.key) << c.label;
    }
    EXPECT_EQ(info(R"("youtube_trailer":"abc")")->trailer, "abc");
}

TEST(ParseInfoTest, TechnicalFacts)
{
    const auto full = info(R"("video":{"codec_name":"h264","width":"1920","height":1080},
                            "audio":{"codec_name":"aac","channels":6,"tags":{"language":"eng"}},"bitrate":"4500")",
                           R"(,"movie_data":{"container_extension":"mkv"})");
    ASSERT_TRUE(full && full->tech);
    const TechInfo &t = *full->tech;
    EXPECT_EQ(t.videoCodec, "h264");
    EXPECT_EQ(t.width, 1920);
    EXPECT_EQ(t.height, 1080);
    EXPECT_EQ(t.audioCodec, "aac");
    EXPECT_EQ(t.channelCount, 6);
    EXPECT_EQ(t.language, "eng");
    EXPECT_EQ(t.container, "mkv");
    EXPECT_EQ(t.bitrate, 4500);
    EXPECT_EQ(t.resolution(), "1080p");
    EXPECT_EQ(t.channels(), "5.1");

    // A bitrate alone creates both the result and its tech part.
    const auto bitrateOnly = info(R"("bitrate":900)");
    ASSERT_TRUE(bitrateOnly && bitrateOnly->tech);
    EXPECT_EQ(bitrateOnly->tech->bitrate, 900);
    EXPECT_FALSE(bitrateOnly->tech->videoCodec || bitrateOnly->tech->width);

    // Wrong shapes are skipped without an error, and when no fact remains tech is unset instead of
    // holding empty fields.
    const auto wrongShapes = info(R"("plot":"x","video":["h264"],"audio":"aac","bitrate":"fast")",
                                  R"(,"movie_data":[{"container_extension":"mkv"}])");
    ASSERT_TRUE(wrongShapes);
    EXPECT_FALSE(wrongShapes->tech);

    // With movie_data ahead of info, the container has to be found whatever the order of the keys.
    const auto containerFirst = parseInfo(R"({"movie_data":{"container_extension":" ts "},"info":{"plot":"x"}})");
    ASSERT_TRUE(containerFirst && containerFirst->tech);
    EXPECT_EQ(containerFirst->tech->container, "ts");
}

TEST(TechInfoTest, Labels)
{
    struct Case {
        const char *label;
        std::optional<int> width, height, count;
        std::optional<QString> resolution, channels;
    };
    // Either side can lift a picture into a class: 2000 by 2000 is 4K by height and 1920 by 800 is
    // 1080p by width. A smaller picture such as 640 by 480 is named after its height, and a
    // missing or zero side gives no label.
    const Case cases[] = {
        {"4K by width", 3840, 1600, 2, QStringLiteral("4K"), QStringLiteral("Stereo")},
        {"4K by height", 2000, 2000, 8, QStringLiteral("4K"), QStringLiteral("7.1")},
        {"1080p by width", 1920, 800, 1, QStringLiteral("1080p"), QStringLiteral("Mono")},
        {"720p", 1280, 720, 3, QStringLiteral("720p"), QStringLiteral("3 ch")},
        {"SD", 640, 480, std::nullopt, QStringLiteral("480p"), std::nullopt},
        {"missing height", 1280, std::nullopt, 6, std::nullopt, QStringLiteral("5.1")},
        {"zero width", 0, 720, 2, std::nullopt, QStringLiteral("Stereo")},
    };
    for (const auto &c : cases) {
        const TechInfo t{.width = c.width, .height = c.height, .channelCount = c.count};
        EXPECT_EQ(t.resolution(), c.resolution) << c.label;
        EXPECT_EQ(t.channels(), c.channels) << c.label;
    }
}

TEST(EpisodeMinutesTest, Table)
{
    struct Case {
        const char *label;
        const char *json;
        std::optional<int> minutes;
    };
    // Rounding is half up: 2730 s is 45.5 minutes and gives 46. The sources differ near zero: 20
    // in duration_secs gives a real 0, while a duration of 00:00:10 gives none. One bad piece, a
    // fourth piece or hours whose minutes overflow an int make the entire duration unusable.
    const Case cases[] = {
        {"seconds", R"({"duration_secs":2700})", 45},
        {"seconds as text", R"({"duration_secs":" 2730 "})", 46},
        {"20 s gives 0", R"({"duration_secs":20})", 0},
        {"zero seconds fall to duration", R"({"duration_secs":0,"duration":"00:42:00"})", 42},
        {"h:m:s rounds up at 30", R"({"duration":"01:02:30"})", 63},
        {"m:s below 30", R"({"duration":"45:10"})", 45},
        {"m:s at 40", R"({"duration":"45:40"})", 46},
        {"minutes only", R"({"duration":"50"})", 50},
        {"minutes as number", R"({"duration":50})", 50},
        {"four pieces", R"({"duration":"1:2:3:4"})", std::nullopt},
        {"letters", R"({"duration":"aa:10"})", std::nullopt},
        {"empty piece", R"({"duration":"1::3"})", std::nullopt},
        {"zero", R"({"duration":"00:00:10"})", std::nullopt},
        {"negative", R"({"duration":"-5"})", std::nullopt},
        {"real seconds are not an integer", R"({"duration_secs":2700.0})", std::nullopt},
        {"null duration", R"({"duration":null})", std::nullopt},
        {"text null", R"({"duration":"null"})", std::nullopt},
        {"empty object", "{}", std::nullopt},
        {"not an object", "[]", std::nullopt},
        {"huge hours", R"({"duration":"99999999999:00:00"})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(episodeMinutes(QByteArray(c.json)), c.minutes) << c.label;
}

// The body lists season 2 before 1 and episode 102 before 101, so the expected order x, 101, 102,
// 201 comes from sorting by season and then by episode number.
TEST(EpisodesTest, ReadsAndSortsSeasons)
{
    const auto episodes = parseEpisodes(kLogin, QByteArray(R"({"info":{"name":"S"},"episodes":{
        "2":[{"id":"201","episode_num":1,"title":"Two one","container_extension":"mkv",
              "info":{"duration_secs":"1500","plot":" P ","movie_image":"http://i/201.jpg","releasedate":null,
                      "air_date":"2020-01-02"}}],
        "1":[{"id":102,"episode_num":"2","container_extension":null,"info":[]},
             {"id":"101","episode_num":1,"title":null,"container_extension":"","info":{"releasedate":"2019"}}],
        "S1":[{"id":"x","episode_num":"one","title":7}]}})"));
    ASSERT_EQ(episodes.size(), 4u);

    // Neither "S1" nor "one" is a number, so both become 0 and the episode sorts first instead of
    // being dropped.
    EXPECT_EQ(episodes[0].season, 0);
    EXPECT_EQ(episodes[0].id, "x");
    EXPECT_EQ(episodes[0].episodeNum, 0);
    EXPECT_EQ(episodes[0].title, "7");

    const Episode &e101 = episodes[1];
    EXPECT_EQ(e101.season, 1);
    EXPECT_EQ(e101.episodeNum, 1);
    EXPECT_EQ(e101.title, "Episode 1");
    // An empty extension is used as it is and leaves a bare dot, while the null one of episode 102
    // falls back to mp4.
    EXPECT_EQ(e101.url, "http://h/series/u/p/101.");
    EXPECT_EQ(e101.airDate, "2019");

    const Episode &e102 = episodes[2];
    EXPECT_EQ(e102.id, "102");
    EXPECT_EQ(e102.episodeNum, 2);
    EXPECT_EQ(e102.title, "Episode 2");
    EXPECT_EQ(e102.url, "http://h/series/u/p/102.mp4");
    // Its info is an empty array, which counts as no details and not as damage.
    EXPECT_FALSE(e102.minutes || e102.plot || e102.image || e102.airDate);

    const Episode &e201 = episodes[3];
    EXPECT_EQ(e201.season, 2);
    EXPECT_EQ(e201.title, "Two one");
    EXPECT_EQ(e201.url, "http://h/series/u/p/201.mkv");
    EXPECT_EQ(e201.minutes, 25);
    EXPECT_EQ(e201.plot, "P");
    EXPECT_EQ(e201.image, "http://i/201.jpg");
    EXPECT_EQ(e201.airDate, "2020-01-02");
}

TEST(EpisodesTest, ShapesWithoutEpisodesGiveNone)
{
    for (const char *body :
         {R"({"episodes":[]})", R"({"episodes":null})", R"({})", "[]", R"("x")", R"({"episodes":{}})"})
        EXPECT_TRUE(parseEpisodes(kLogin, QByteArray(body)).empty()) << body;
}

TEST(EpisodesTest, DamagedSeasonsFail)
{
    // Damage inside a present list throws instead of being skipped: in the second body a valid
    // first entry does not save the list.
    EXPECT_EQ(failureOf([] { (void)parseEpisodes(kLogin, R"({"episodes":{"1":{"id":1}}})"); }),
              "The provider's episode list has a season that is not a list.");
    EXPECT_EQ(failureOf([] { (void)parseEpisodes(kLogin, R"({"episodes":{"1":[{"id":1},"two"]}})"); }),
              "The provider's episode list holds an episode that is not an object.");
    EXPECT_EQ(failureOf([] { (void)parseEpisodes(kLogin, R"({"episodes":{"1":[)"); }),
              "The provider's episode list is not valid JSON.");
}

TEST(ShortEpgTest, DecodesTitlesAndTimes)
{
    // Missing or unreadable times become the epoch rather than dropping the entry, so four
    // listings give four entries.
    const auto entries = parseShortEpg(QByteArray(R"({"epg_listings":[
        {"title":"TmV3cw==","start_timestamp":"1709841600","stop_timestamp":1709845200},
        {"title":"News"},
        {"title":"SGVsbG8_","start_timestamp":"bad"},
        {"title":42}]})"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].title, "News");
    EXPECT_EQ(entries[0].start, QDateTime::fromSecsSinceEpoch(1709841600));
    // Equality of QDateTime compares moments, not time zones, so local time is checked separately.
    EXPECT_EQ(entries[0].start.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(entries[0].stop, QDateTime::fromSecsSinceEpoch(1709845200));
    EXPECT_EQ(entries[1].title, "News");
    EXPECT_EQ(entries[1].start, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(entries[1].stop, QDateTime::fromSecsSinceEpoch(0));
    // Start and stop are both the epoch, an empty span, so an entry without times is not current
    // even at that second.
    EXPECT_FALSE(entries[1].isNow(QDateTime::fromSecsSinceEpoch(0)));
    EXPECT_EQ(entries[2].title, "Hello?");
    EXPECT_EQ(entries[2].start, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(entries[3].title, "42");
}

TEST(ShortEpgTest, GuideTitleDecoding)
{
    struct Case {
        const char *label;
        QString input;
        QString expected;
    };
    // A title is decoded just when its length, alphabet, padding and resulting UTF-8 all fit;
    // otherwise the input comes back unchanged. News has the right length and letters but fails
    // the last test. The \? escapes are plain question marks, so four are expected.
    const Case cases[] = {
        {"standard alphabet", QStringLiteral("TmV3cw=="), QStringLiteral("News")},
        {"UTF-8 text", QStringLiteral("Q2Fmw6k="), QStringLiteral("Café")},
        {"URL-safe alphabet", QStringLiteral("Pz8_Pw=="), QStringLiteral("??\?\?")},
        {"plain word that decodes to bad UTF-8", QStringLiteral("News"), QStringLiteral("News")},
        {"length not a multiple of four", QStringLiteral("TmV3cw"), QStringLiteral("TmV3cw")},
        {"padding in the middle", QStringLiteral("Tm==V3cw"), QStringLiteral("Tm==V3cw")},
        {"non-Latin text", QStringLiteral("Дом!"), QStringLiteral("Дом!")},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeGuideTitle(c.input), c.expected) << c.label;
}

TEST(ShortEpgTest, ShapesOfTheListing)
{
    // No listings is a normal answer, but a listing of another type or an entry that is no object
    // throws.
    for (const char *body : {R"({"epg_listings":null})", R"({})", "[]", R"({"epg_listings":[]})"})
        EXPECT_TRUE(parseShortEpg(QByteArray(body)).empty()) << body;
    EXPECT_EQ(failureOf([] { (void)parseShortEpg(R"({"epg_listings":{"0":{}}})"); }),
              "The provider's short guide is not a list.");
    EXPECT_EQ(failureOf([] { (void)parseShortEpg(R"({"epg_listings":[1]})"); }),
              "The provider's short guide holds an entry that is not an object.");
}

TEST(EpgEntryTest, IsNowIncludesStartAndExcludesStop)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1000);
    // The span runs from 1000 s up to but not including 1060 s, so two programmes that meet at
    // 1060 are not both current.
    const EpgEntry entry{QStringLiteral("t"), start, start.addSecs(60)};
    EXPECT_FALSE(entry.isNow(start.addMSecs(-1)));
    EXPECT_TRUE(entry.isNow(start));
    EXPECT_TRUE(entry.isNow(start.addSecs(59)));
    EXPECT_FALSE(entry.isNow(start.addSecs(60)));
}
