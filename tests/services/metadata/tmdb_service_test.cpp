// The metadata service client against the test provider's stand-in on 127.0.0.1.
#include "services/metadata/tmdb.h"

#include "support/await_task.h"
#include "support/media_builders.h"
#include "support/message_log.h"
#include "support/provider_suite.h"

#include "metadata_service.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using brintle::test::awaitTask;
using brintle::test::film;
using brintle::test::item;
namespace tp = brintle::testprovider;

namespace {

class TmdbServiceTest : public test::ProviderSuite<TmdbServiceTest>
{
public:
    static tp::ServerOptions providerOptions()
    {
        tp::ServerOptions options;
        options.catalog = tp::CatalogSpec{2, 2, 1, 1};
        // Longer than the 4.5 s that the failure test allows for three calls, so waiting out a
        // stall there would fail the test.
        options.stallLimit = 5s;
        return options;
    }

protected:
    static QString base() { return provider().baseUrl(); }
    // The same address serves as the root for API calls and for pictures, which is why expected
    // picture links begin with base(). The default limit is generous, and only the failure test
    // shortens it.
    static TmdbService service(const QString &key = QString::fromLatin1(tp::kMetadataKey),
                               std::chrono::milliseconds limit = 10s)
    {
        return TmdbService(key, base(), base(), limit);
    }
    // Faults go on the metadata service's routes.
    static void fault(const char *kind) { ProviderSuite::fault("metadata", kind); }
    // "path?query" of every request the stand-in saw.
    static std::vector<std::string> asked()
    {
        // The query is kept in its encoded form, so comparing these strings also checks the
        // percent encoding and the order of the parameters.
        std::vector<std::string> out;
        for (const tp::LoggedRequest &r : server().requests())
            out.push_back(r.path + "?" + r.query);
        return out;
    }
};

} // namespace

TEST_F(TmdbServiceTest, AsksNothingWithoutAKeyOrForALiveChannel)
{
    // A key made of blanks counts as no key. The live row has a valid key, so there it is the kind
    // alone that stops the request.
    const struct {
        const char *label;
        const char *key;
        MediaKind kind;
    } cases[] = {
        {"no key, film", "", MediaKind::movie},
        {"blank key, series", "  ", MediaKind::series},
        {"live channel with a key", tp::kMetadataKey, MediaKind::live},
    };
    for (const auto &c : cases) {
        const TmdbService tmdb = service(QString::fromLatin1(c.key));
        const MediaItem title = *item(c.kind, u"1"_s, "The Long Road");
        EXPECT_FALSE(awaitTask(tmdb.lookup(title))) << c.label;
        EXPECT_FALSE(awaitTask(tmdb.posterFor(title))) << c.label;
        // discoverList() is not told a media kind, so with the valid key of the live row it would
        // send a request.
        if (c.kind != MediaKind::live) {
            EXPECT_FALSE(awaitTask(tmdb.discoverList(u"trending/movie/week"_s, false))) << c.label;
        }
        // The request log is not cleared between rows, so a request from an earlier row would show
        // up here as well.
        EXPECT_TRUE(asked().empty()) << c.label;
    }
}

TEST_F(TmdbServiceTest, EveryFailureAnswersNothingAndLogsNoKey)
{
    EXPECT_EQ(TmdbService::defaultTimeout, 15s);
    // The rows cover refusals, unusable bodies, broken connections and timeouts. Callers get the
    // same empty answer for each of them and cannot tell them apart.
    const struct {
        const char *label;
        const char *fault; // on the metadata route; nullptr: none
        const char *key;
    } cases[] = {
        {"wrong key (401)", nullptr, "wrong-key"},
        {"status 500", "500", tp::kMetadataKey},
        {"status 404", "404", tp::kMetadataKey},
        {"HTML page with status 200", "not-json", tp::kMetadataKey},
        {"JSON array instead of an object", "array", tp::kMetadataKey},
        {"connection reset", "reset", tp::kMetadataKey},
        {"half a body, then silence", "stall-midway", tp::kMetadataKey},
        {"headers, then silence", "head-stall", tp::kMetadataKey},
        {"answer later than the limit", "slow:3000", tp::kMetadataKey},
    };
    // Created before the first call so that it collects the messages of all the rows for the check
    // at the end.
    test::MessageLog log;
    for (const auto &c : cases) {
        // Drops the fault of the previous row, which would otherwise still apply to this one.
        server().clearFaults();
        if (c.fault)
            fault(c.fault);
        // Long enough that a loaded machine still delivers each request before the client gives up,
        // well short of the slow answer's 3 s.
        const TmdbService tmdb = service(QString::fromLatin1(c.key), 1000ms);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(awaitTask(tmdb.lookup(*film(u"1"_s, "The Long Road")))) << c.label;
        EXPECT_FALSE(awaitTask(tmdb.posterFor(*item(MediaKind::series, u"1"_s, "Northern Lights")))) << c.label;
        EXPECT_FALSE(awaitTask(tmdb.discoverList(u"tv/top_rated"_s, true))) << c.label;
        // Three calls of at most 1000 ms take about 3 s, which leaves 1.5 s to spare. Waiting for
        // the slow answers instead would take 9 s.
        EXPECT_LT(clock.elapsed(), 4500) << c.label << ": three calls, each within the injected limit";
    }
    // Nine rows with three calls each make 27 requests. A retry, or a details request after a
    // failed search, would raise the count.
    EXPECT_EQ(server().requests().size(), std::size(cases) * 3);
    for (const QString &message : log.texts())
        EXPECT_FALSE(message.contains(QLatin1String(tp::kMetadataKey))) << message.toStdString();
}

TEST_F(TmdbServiceTest, FilmDetailsWithCreditsVideosAndRatings)
{
    // The country prefix, year and quality words are stripped before the search. The year is not
    // sent either, unlike in posterFor().
    const TmdbInfoPtr info = awaitTask(service().lookup(*film(u"1"_s, "UK: The Long Road (2019) [4K] HEVC")));
    ASSERT_TRUE(info);
    // A lookup takes two requests: the search supplies the id, and the second one fetches the
    // details together with credits, videos and ratings.
    EXPECT_EQ(asked(),
              (std::vector<std::string>{
                  "/3/search/movie?api_key=test-metadata-key&query=The%20Long%20Road",
                  "/3/movie/550?api_key=test-metadata-key&append_to_response=credits%2Cvideos%2Crelease_dates",
              }));
    EXPECT_EQ(info->overview, u"Two brothers cross a continent."_s);
    EXPECT_EQ(info->voteAverage, 7.8);
    EXPECT_EQ(info->year, u"2019"_s);
    // Picture paths from the service are completed with a size that depends on their use: w780 for
    // the backdrop, w342 for the poster and w185 for people.
    EXPECT_EQ(info->backdrop, base() + u"/t/p/w780/long-road-wide.jpg"_s);
    EXPECT_EQ(info->poster, base() + u"/t/p/w342/long-road.jpg"_s);
    EXPECT_EQ(info->runtime, 128) << "truncated, not rounded";
    EXPECT_EQ(info->trailer, u"road-trailer"_s) << "the first YouTube trailer; teasers and other sites pass";
    // The plain list of names ends at 8, while the list with roles and photos below goes on to 16.
    // The size is asserted first because front() and back() need a filled list.
    ASSERT_EQ(info->cast.size(), 8);
    EXPECT_EQ(info->cast.front(), u"Road Actor 1"_s);
    EXPECT_EQ(info->cast.back(), u"Road Actor 8"_s);
    ASSERT_EQ(info->people.size(), 16u);
    EXPECT_EQ(info->people[0].name, u"Road Actor 1"_s);
    EXPECT_EQ(info->people[0].role, u"Role 1"_s);
    EXPECT_EQ(info->people[0].photo, base() + u"/t/p/w185/p1.jpg"_s);
    // A missing picture must stay empty and not become a link made of the address and size alone.
    EXPECT_EQ(info->people[1].photo, std::nullopt) << "a null picture";
    EXPECT_EQ(info->people[15].name, u"Road Actor 16"_s);
    EXPECT_EQ(info->genres, (QStringList{u"Drama"_s, u"Adventure"_s}));
    EXPECT_EQ(info->directors, (QStringList{u"Dee Rector"_s, u"Co Rector"_s}));
    EXPECT_EQ(info->countries, (QStringList{u"United Kingdom"_s, u"France"_s}));
    EXPECT_EQ(info->certification, u"PG-13"_s) << "US wins over an earlier country, trimmed, blanks skipped";
    EXPECT_EQ(info->status, u"Released"_s);
    EXPECT_EQ(info->tagline, u"Every mile counts."_s);
    // These three belong to series, so a film leaves them unset rather than at zero or empty text.
    EXPECT_EQ(info->network, std::nullopt);
    EXPECT_EQ(info->seasons, std::nullopt);
    EXPECT_EQ(info->episodes, std::nullopt);
    EXPECT_FALSE(info->tech) << "only the provider knows the file";
}

TEST_F(TmdbServiceTest, SeriesDetailsWithCreatorsNetworkAndRating)
{
    const TmdbInfoPtr found =
        awaitTask(service().lookup(*item(MediaKind::series, u"1"_s, "DE | Northern Lights (2011)")));
    ASSERT_TRUE(found);
    // Series use the tv routes and ask for content_ratings where films ask for release_dates, so
    // the certification comes from a different part of the answer.
    EXPECT_EQ(asked(),
              (std::vector<std::string>{
                  "/3/search/tv?api_key=test-metadata-key&query=Northern%20Lights",
                  "/3/tv/1399?api_key=test-metadata-key&append_to_response=credits%2Cvideos%2Ccontent_ratings",
              }));
    EXPECT_EQ(found->year, u"2011"_s) << "from the first air date";
    EXPECT_EQ(found->seasons, 8);
    EXPECT_EQ(found->episodes, 73);
    EXPECT_EQ(found->directors, (QStringList{u"Cree Ator"_s, u"Second Creator"_s})) << "creators, not the crew";
    EXPECT_EQ(found->network, u"HBX"_s);
    EXPECT_EQ(found->certification, u"TV-MA"_s);
    EXPECT_EQ(found->tagline, std::nullopt) << "an empty tagline is none";
    EXPECT_EQ(found->trailer, std::nullopt);
    EXPECT_EQ(found->cast.size(), 3);
    EXPECT_EQ(found->runtime, std::nullopt);
}

TEST_F(TmdbServiceTest, SparseFilmDetails)
{
    // This film has hardly any data. Missing parts must give unset values or empty lists and must
    // not make the whole lookup fail.
    const TmdbInfoPtr info = awaitTask(service().lookup(*film(u"1"_s, "Quiet Harbour")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->year, std::nullopt) << "an empty release date and no first air date";
    EXPECT_EQ(info->certification, u"12"_s) << "no US rating: the first non-blank one";
    EXPECT_EQ(info->poster, std::nullopt);
    // A lookup keeps a score of 0 as it is, whereas discoverList() reports the same film without a
    // score.
    EXPECT_EQ(info->voteAverage, 0.0);
    EXPECT_TRUE(info->cast.isEmpty());
    EXPECT_TRUE(info->people.empty());
    EXPECT_TRUE(info->genres.isEmpty());
    EXPECT_TRUE(info->directors.isEmpty());
}

TEST_F(TmdbServiceTest, LookupNeedsAResultWithANumericId)
{
    const struct {
        const char *label;
        const char *name;
    } cases[] = {
        {"no result", "Nothing Like This"},
        {"an id given as text", "Odd Identity"},
    };
    for (const auto &c : cases) {
        // Each row counts its own requests, so those of the previous one have to go first.
        server().clearRequests();
        EXPECT_FALSE(awaitTask(service().lookup(*film(u"1"_s, c.name)))) << c.label;
        const auto requests = asked();
        // The details route needs a numeric id, so the lookup ends after the search. The assertion
        // also guards the access to the first element below.
        ASSERT_EQ(requests.size(), 1u) << c.label << ": no details request";
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(requests[0].rfind("/3/search/movie?", 0), 0u) << c.label;
    }
}

// posterFor() has three outcomes: no value when the request fails, an empty text when the service
// answered but has no poster, and a link otherwise. Callers can thus tell "try again" from "there
// is none".
TEST_F(TmdbServiceTest, PosterSearchesWithTheYearOfTheRawName)
{
    // The year is taken from the name before clean-up removes it, and is sent as
    // primary_release_year for films and first_air_date_year for series. A wrong year is not
    // retried without it: "The Long Road 1999" makes one request and ends with an empty text.
    const struct {
        const char *label;
        const char *name;
        MediaKind kind;
        const char *query;
        std::optional<QString> poster;
    } cases[] = {
        {"film with a year", "The Long Road 2019 HD", MediaKind::movie,
         "/3/search/movie?api_key=test-metadata-key&query=The%20Long%20Road&primary_release_year=2019",
         u"/t/p/w342/long-road.jpg"_s},
        {"series with a bracketed year", "Northern Lights (2011)", MediaKind::series,
         "/3/search/tv?api_key=test-metadata-key&query=Northern%20Lights&first_air_date_year=2011",
         u"/t/p/w342/northern.jpg"_s},
        {"a year that excludes the title", "The Long Road 1999", MediaKind::movie,
         "/3/search/movie?api_key=test-metadata-key&query=The%20Long%20Road&primary_release_year=1999", u""_s},
        {"a result with an empty poster", "Small Hours", MediaKind::series,
         "/3/search/tv?api_key=test-metadata-key&query=Small%20Hours", u""_s},
        {"no result at all", "Nothing Like This", MediaKind::movie,
         "/3/search/movie?api_key=test-metadata-key&query=Nothing%20Like%20This", u""_s},
        {"a null poster", "Quiet Harbour", MediaKind::movie,
         "/3/search/movie?api_key=test-metadata-key&query=Quiet%20Harbour", u""_s},
        {"text to encode", "Tom & Jerry? 50%", MediaKind::movie,
         "/3/search/movie?api_key=test-metadata-key&query=Tom%20%26%20Jerry%3F%2050%25", u""_s},
    };
    for (const auto &c : cases) {
        server().clearRequests();
        const std::optional<QString> poster = awaitTask(service().posterFor(*item(c.kind, u"1"_s, c.name)));
        // Even the rows without a poster need a value here, since an unset one would mean that the
        // request failed.
        ASSERT_TRUE(poster) << c.label;
        // An empty expectation is compared as it is, because putting the address in front would
        // turn it into a link.
        EXPECT_EQ(*poster, c.poster->isEmpty() ? QString() : base() + *c.poster) << c.label;
        EXPECT_EQ(asked(), std::vector<std::string>{c.query}) << c.label;
    }
}

TEST_F(TmdbServiceTest, DiscoverListsKeepUsableEntries)
{
    const auto films = awaitTask(service().discoverList(u"trending/movie/week"_s, false));
    // The list name goes into the path unchanged, with its slashes, and the key is the only
    // parameter.
    EXPECT_EQ(asked(), std::vector<std::string>{"/3/trending/movie/week?api_key=test-metadata-key"});
    ASSERT_TRUE(films);
    // Entries keep the order of the answer. Quiet Harbour shows that a missing year, poster or
    // score does not remove an entry, as only the id and the title are required.
    const std::vector<DiscoverTitle> expectedFilms{
        {u"The Long Road"_s, 2019, base() + u"/t/p/w342/long-road.jpg"_s, 7.8, u"Two brothers cross a continent."_s,
         false},
        {u"Quiet Harbour"_s, std::nullopt, std::nullopt, std::nullopt, QString(), false},
    };
    EXPECT_EQ(*films, expectedFilms)
        << "an id given as text and an empty title drop their entries; a score of 0 is none";

    const auto shows = awaitTask(service().discoverList(u"tv/top_rated"_s, true));
    ASSERT_TRUE(shows);
    // The last field repeats the flag passed to discoverList(), which also decides which name and
    // date fields are read.
    const std::vector<DiscoverTitle> expectedShows{
        {u"Northern Lights"_s, 2011, base() + u"/t/p/w342/northern.jpg"_s, 8.4, u"Winter is long."_s, true},
        {u"Small Hours"_s, 2023, std::nullopt, 6.1, QString(), true},
    };
    EXPECT_EQ(*shows, expectedShows) << "series read their name and first air date; an entry without a name drops";

    // Set only after the two good answers have been checked, because the fault applies to the
    // metadata routes as a whole.
    fault("object");
    EXPECT_FALSE(awaitTask(service().discoverList(u"tv/top_rated"_s, true))) << "an answer without results";
    EXPECT_FALSE(awaitTask(service().discoverList(u"no/such/list"_s, true))) << "status 404";
}

TEST_F(TmdbServiceTest, ADroppedServiceFinishesItsCall)
{
    // The lambda returns the running task, and the service and the film temporary are gone once it
    // returns. The details request is sent later, so the call has to carry its own copy of the
    // key, addresses and title instead of reading them from the service.
    QCoro::Task<TmdbInfoPtr> task = [] {
        const TmdbService shortLived = service();
        return shortLived.lookup(*film(u"1"_s, "The Long Road"));
    }();
    const TmdbInfoPtr info = awaitTask(std::move(task));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->year, u"2019"_s);
}
