// The test provider's routes, checked with a plain HTTP client against the in-process server.
#include "support/provider_suite.h"

#include "catalog_generator.h"
#include "provider_details.h"
#include "text_util.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace brintle::testprovider;
using Json = nlohmann::json;

namespace {

// Read in binary so that the bytes match what the server sends. A file that cannot be opened gives
// an empty string, not an error, so callers have to check the size.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

class ProviderServerTest : public brintle::test::ProviderSuite<ProviderServerTest>
{
public:
    // The first three numbers are 80 channels, 150 films and 20 series, which the list and
    // playlist tests count again. The clock offset of 3600 seconds is an hour, which several tests
    // add to a timestamp before comparing it with a time text.
    static ServerOptions providerOptions()
    {
        ServerOptions options;
        options.catalog = CatalogSpec{80, 150, 20, 7};
        options.clockOffset = 3600;
        return options;
    }
    // This hides the base class function of the same name, so it has to call that one itself, and
    // first, because the media check needs the running server. Without the clips the stream tests
    // would fail with far less telling messages.
    static void SetUpTestSuite()
    {
        ProviderSuite::SetUpTestSuite();
        ASSERT_TRUE(server().hasMedia()) << "clips missing in " << MediaLibrary::defaultFolder();
    }

protected:
    static httplib::Client client()
    {
        httplib::Client c(server().baseUrl());
        c.set_read_timeout(std::chrono::seconds(20));
        return c;
    }
    // The extra part is appended as it stands, so it has to bring its own leading ampersand.
    static std::string api(const std::string &action, const std::string &extra = {})
    {
        std::string path = "/player_api.php?username=demo&password=demo-pass";
        if (!action.empty())
            path += "&action=" + action;
        return path + extra;
    }
    // Fetches a path and checks status and type on the way. These are EXPECT checks because the
    // ASSERT macros need a function that returns nothing. After a failed request the result is a
    // null value, on which a caller's at() throws, so the test still ends. A body that is not JSON
    // throws in parse.
    static Json getJson(const std::string &path)
    {
        auto res = client().Get(path);
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << path;
        return Json::parse(res->body);
    }
};

TEST_F(ProviderServerTest, SignInAnswersTheAccountAndTheProviderClock)
{
    const std::int64_t now = std::time(nullptr);
    const Json j = getJson(api(""));
    const Json &user = j.at("user_info");
    EXPECT_EQ(user.at("auth"), 1);
    EXPECT_EQ(user.at("status"), "Active");
    // The account must have more than 29 full days left, counted from before the request.
    EXPECT_GT(std::stoll(user.at("exp_date").get<std::string>()), now + 29L * 86400);
    const Json &info = j.at("server_info");
    const std::int64_t stamp = info.at("timestamp_now");
    // The timestamp itself carries no offset. A shifted one would be 3600 off and miss the
    // tolerance of five seconds by far.
    EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(now), 5);
    // The provider reports its own wall clock, an hour ahead of UTC here.
    EXPECT_EQ(info.at("time_now"), isoDateTime(stamp + 3600));
}

// There are two forms of refusal: player_api.php answers 200 with auth 0 in the body, with or
// without an action, while playlist, guide and stream addresses answer 401.
TEST_F(ProviderServerTest, WrongAccountIsRefusedOnEveryRoute)
{
    const struct {
        const char *label;
        std::string path;
        int status;
        bool authZero;
    } cases[] = {
        {"sign-in", "/player_api.php?username=demo&password=wrong", 200, true},
        {"list", "/player_api.php?username=demo&password=wrong&action=get_live_streams", 200, true},
        {"no account at all", "/player_api.php?action=get_vod_streams", 200, true},
        {"playlist", "/get.php?username=demo&password=wrong&type=m3u_plus", 401, false},
        {"guide", "/xmltv.php?username=nobody&password=demo-pass", 401, false},
        {"live stream", "/live/demo/wrong/1.ts", 401, false},
        {"film", "/movie/demo/wrong/81.mp4", 401, false},
        {"catch-up", "/timeshift/demo/wrong/30/2024-03-07:18-30/1.ts", 401, false},
    };
    for (const auto &c : cases) {
        auto res = client().Get(c.path);
        ASSERT_TRUE(res) << c.label;
        EXPECT_EQ(res->status, c.status) << c.label;
        if (c.authZero) {
            // Both sides are parsed first, so spacing does not matter here.
            EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"user_info":{"auth":0}})")) << c.label;
        }
    }
}

TEST_F(ProviderServerTest, SixListsAreTheGeneratorsBytesWithTheKeysClientsRead)
{
    // The expected lists, the keys, the counts and kListActions all share one order: categories at
    // 0, 2 and 4, their items at 1, 3 and 5. A change to that order has to be made in all of them.
    const auto expected = playerApiLists(server().catalog(), server().links());
    const std::vector<std::vector<std::string>> keys = {
        {"category_id", "category_name"},
        {"stream_id", "name", "stream_icon", "category_id", "epg_channel_id", "tv_archive", "tv_archive_duration"},
        {"category_id", "category_name"},
        {"stream_id", "name", "container_extension", "stream_icon", "category_id", "rating"},
        {"category_id", "category_name"},
        {"series_id", "name", "cover", "category_id", "rating", "plot"},
    };
    // A zero means that the number is not fixed by the options. Such a list, one of the
    // categories, must have at least three entries.
    const std::size_t counts[] = {0, 80, 0, 150, 0, 20};
    for (std::size_t i = 0; i < kListActions.size(); ++i) {
        const std::string action(kListActions[i]);
        auto res = client().Get(api(action));
        ASSERT_TRUE(res) << action;
        EXPECT_EQ(res->body, expected[i]) << action;
        const Json list = Json::parse(res->body);
        ASSERT_TRUE(list.is_array()) << action;
        if (counts[i]) {
            EXPECT_EQ(list.size(), counts[i]) << action;
        } else {
            EXPECT_GE(list.size(), 3U) << action;
        }
        for (const Json &item : list)
            for (const auto &key : keys[i])
                EXPECT_TRUE(item.contains(key)) << action << " lacks " << key;
    }
    // Every item sits in a category of its own kind.
    for (const auto &[items, cats] : {std::pair{1, 0}, std::pair{3, 2}, std::pair{5, 4}}) {
        // The ids of a single kind are collected anew for each pair, so an item pointing at a
        // category of another kind is noticed unless the two ids happen to be equal.
        std::set<std::string> ids;
        for (const Json &c : Json::parse(expected[static_cast<std::size_t>(cats)]))
            ids.insert(c.at("category_id").get<std::string>());
        for (const Json &item : Json::parse(expected[static_cast<std::size_t>(items)]))
            EXPECT_TRUE(ids.count(item.at("category_id").get<std::string>())) << item.dump();
    }
}

TEST_F(ProviderServerTest, FilmAndSeriesDetailsPointAtServedMedia)
{
    const Film &film = server().catalog().films.front();
    const Json vod = getJson(api("get_vod_info", "&vod_id=" + std::to_string(film.id)));
    EXPECT_EQ(vod.at("movie_data").at("container_extension"), film.extension);
    EXPECT_EQ(vod.at("info").at("duration_secs"), film.minutes * 60);
    // An unknown film is no HTTP error: getJson still expects a 200, and info turns from an object
    // into an array.
    EXPECT_TRUE(getJson(api("get_vod_info", "&vod_id=999999")).at("info").is_array());

    const Show &show = server().catalog().shows.front();
    const Json info = getJson(api("get_series_info", "&series_id=" + std::to_string(show.id)));
    const Json &episodes = info.at("episodes");
    // The episodes are grouped by season, so the number of groups must match the seasons in the
    // catalog.
    ASSERT_EQ(episodes.size(), static_cast<std::size_t>(show.seasons));
    std::size_t total = 0;
    for (const auto &[season, list] : episodes.items()) {
        ASSERT_TRUE(list.is_array()) << season;
        for (const Json &e : list) {
            ++total;
            const std::string path = "/series/demo/demo-pass/" + e.at("id").get<std::string>() + "."
                + e.at("container_extension").get<std::string>();
            // HEAD checks that each address exists without transferring the media for every
            // episode.
            auto res = client().Head(path);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << path;
        }
    }
    // This is a lower bound over the whole series: with three seasons, at least twelve episodes.
    EXPECT_GE(total, static_cast<std::size_t>(4 * show.seasons));
    // Builds an episode id that must not exist. For a series with id 7 it would be 7000 + 4950 + 1
    // = 11951.
    auto missing = client().Head("/series/demo/demo-pass/" + std::to_string(show.id * 1000 + 99 * 50 + 1) + ".mp4");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(ProviderServerTest, TheFreshSeriesEndsToday)
{
    const GeneratedCatalog &catalog = server().catalog();
    const int fresh = freshSeriesId(catalog);
    // Zero stands for a catalog without such a series, in which case there is nothing to look up.
    ASSERT_NE(fresh, 0) << "the catalog has a series of two seasons";
    EXPECT_EQ(catalog.show(fresh)->seasons, 2);
    // The local date `days` before now, as the episode list writes it.
    const auto dayText = [](int days) {
        const std::time_t at = std::time(nullptr) - std::time_t{days} * 86400;
        std::tm parts{};
        localtime_r(&at, &parts);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &parts);
        return std::string(buf);
    };
    // Maps season and episode number to the release date. The seasons are object keys and
    // therefore text, so they are converted to numbers for the lookups below.
    const auto dates = [&](int id) {
        const Json info = getJson(api("get_series_info", "&series_id=" + std::to_string(id)));
        std::map<std::pair<int, int>, std::string> out;
        for (const auto &[season, list] : info.at("episodes").items())
            for (const Json &e : list)
                out[{std::stoi(season), e.at("episode_num").get<int>()}] =
                    e.at("info").at("releasedate").get<std::string>();
        return out;
    };
    const auto served = dates(fresh);
    const Show &show = *catalog.show(fresh);
    const int second = episodesInSeason(catalog, show, 2);
    EXPECT_EQ(served.at({2, second}), dayText(0)) << "the last episode came out today";
    EXPECT_EQ(served.at({2, second - 1}), dayText(2));
    // Counting back from today, episodes lie two days apart and the step continues into the season
    // before. With six episodes in season two, those take days 0 to 10, so the last one of season
    // one came out 12 days ago.
    EXPECT_EQ(served.at({1, episodesInSeason(catalog, show, 1)}), dayText(2 * second)) << "across the seasons";

    // Every other series keeps its fixed dates.
    const int other = fresh == 1 ? 2 : 1;
    EXPECT_EQ(dates(other).at({1, 1}), std::to_string(catalog.show(other)->year) + "-10-01");
}

TEST_F(ProviderServerTest, ShortGuideStartsWithTheRunningProgramme)
{
    const auto &channels = server().catalog().channels;
    // Channels may lack a guide id, so the test looks for the first one that has it.
    const auto ch = std::find_if(channels.begin(), channels.end(), [](const Channel &c) { return !c.epgId.empty(); });
    ASSERT_NE(ch, channels.end());
    const std::int64_t now = std::time(nullptr);
    const Json j = getJson(api("get_short_epg", "&stream_id=" + std::to_string(ch->id) + "&limit=3"));
    const Json &list = j.at("epg_listings");
    ASSERT_EQ(list.size(), 3U);
    // The guide sends its timestamps as text, so they are converted before any comparison.
    const auto stamp = [](const Json &v) { return std::stoll(v.get<std::string>()); };
    // The first entry must have started already and not be over yet: the start may equal the
    // present second, the stop may not.
    EXPECT_LE(stamp(list[0].at("start_timestamp")), now);
    EXPECT_GT(stamp(list[0].at("stop_timestamp")), now);
    // Each programme begins exactly where the previous one stops, without gap or overlap.
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(stamp(list[i].at("start_timestamp")), stamp(list[i - 1].at("stop_timestamp")));
    // The start text follows the provider's clock, an hour ahead, while start_timestamp stays in
    // plain Unix time.
    EXPECT_EQ(list[0].at("start"), isoDateTime(stamp(list[0].at("start_timestamp")) + 3600));
    // Padded Base64 comes in groups of four characters. The length is all that is checked here,
    // not the decoded title.
    EXPECT_EQ(list[0].at("title").get<std::string>().size() % 4, 0U); // Base64
}

TEST_F(ProviderServerTest, PlaylistListsEveryChannelAndFilmWithWorkingAddresses)
{
    for (const std::string output : {"ts", "m3u8"}) {
        auto res = client().Get("/get.php?username=demo&password=demo-pass&type=m3u_plus&output=" + output);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(res->body, m3uPlaylist(server().catalog(), server().links(), output));
        std::istringstream in(res->body);
        std::string line;
        // The first line is the playlist header with the guide address. It is read on its own so
        // that the loop below sees entries alone.
        std::getline(in, line);
        EXPECT_NE(line.find("url-tvg=\"" + server().baseUrl() + "/xmltv.php?username=demo&password=demo-pass\""),
                  std::string::npos);
        int infos = 0, live = 0, films = 0;
        std::string firstLive, firstFilm;
        while (std::getline(in, line)) {
            // Info lines are tested first, so an address inside one of them cannot be counted as a
            // stream. The increments in the later branches count every address but store just the
            // first of each kind.
            if (line.rfind("#EXTINF:-1 tvg-id=", 0) == 0)
                ++infos;
            else if (line.find("/live/demo/demo-pass/") != std::string::npos && ++live == 1)
                firstLive = line;
            else if (line.find("/movie/demo/demo-pass/") != std::string::npos && ++films == 1)
                firstFilm = line;
        }
        // One info line for each of the 80 channels and 150 films, 230 in all.
        EXPECT_EQ(infos, 80 + 150);
        EXPECT_EQ(live, 80);
        EXPECT_EQ(films, 150);
        // The ending is cut to the length of the output name plus the dot: for "m3u8" these are
        // the last five characters.
        EXPECT_EQ(firstLive.substr(firstLive.size() - output.size() - 1), "." + output);
        for (const auto &address : {firstLive, firstFilm}) {
            // The client already knows the host, so the base address is cut off and the path is
            // left.
            auto media = client().Get(address.substr(server().baseUrl().size()));
            ASSERT_TRUE(media) << address;
            EXPECT_EQ(media->status, 200) << address;
        }
    }
}

TEST_F(ProviderServerTest, BarePlaylistListsChannelsInTheShortForm)
{
    auto res = client().Get("/bare.m3u?username=demo&password=demo-pass");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->body, m3uPlaylist(server().catalog(), server().links(), "bare"));
    EXPECT_EQ(client().Get("/bare.m3u?username=demo&password=wrong")->status, 401);
    // The short form has the account right after the host, without the "/live" of the full
    // playlist.
    const std::string prefix = server().baseUrl() + "/demo/demo-pass/";
    std::istringstream in(res->body);
    std::string line;
    int bare = 0;
    std::string first;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0 && ++bare == 1)
            first = line;
    }
    EXPECT_EQ(bare, 80);
    ASSERT_FALSE(first.empty());
    // The search starts behind the prefix because the host part may contain dots of its own. No
    // dot after it means that the address has no file extension.
    EXPECT_EQ(first.find('.', prefix.size()), std::string::npos) << first;
    auto media = client().Get(first.substr(server().baseUrl().size()));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->status, 200);
}

TEST_F(ProviderServerTest, MediaHonoursRangeRequests)
{
    // The clips are read from disk as well, so served bytes are compared with the files themselves
    // and not with another answer of the server.
    const std::string mp4 = readFile(MediaLibrary::defaultFolder() + "/clip.mp4");
    const std::string ts = readFile(MediaLibrary::defaultFolder() + "/clip.ts");
    // The ranges below reach up to byte 8191, so a shorter clip would make the expected values
    // wrong.
    ASSERT_GT(mp4.size(), 10000U);
    const std::string film = "/movie/demo/demo-pass/" + std::to_string(server().catalog().films[0].id) + ".mp4";
    const auto &channels = server().catalog().channels;
    // The catch-up address needs a channel with archive days, as one without them is answered with
    // 404.
    const auto archived =
        std::find_if(channels.begin(), channels.end(), [](const Channel &c) { return c.archiveDays > 0; });
    ASSERT_NE(archived, channels.end());
    const std::string catchUp = "/timeshift/demo/demo-pass/90/2024-03-07:18-30/" + std::to_string(archived->id) + ".ts";
    const struct {
        const char *label;
        std::string path;
        // A reference, to avoid copying the clips into each row. The strings it refers to are
        // declared above and outlive the table.
        const std::string &file;
        std::string range; // empty: no Range header
        int status;
        // The slice of the file that must come back. Both ends of a Range header are inclusive, so
        // bytes 4096 to 8191 are 4096 bytes, and 0 to 187 are 188, the size of one MPEG-TS packet.
        std::size_t offset, length;
    } cases[] = {
        {"whole file", "/media/clip.mp4", mp4, "", 200, 0, mp4.size()},
        {"probe of a stream check", "/media/clip.mp4", mp4, "bytes=0-2047", 206, 0, 2048},
        {"open-ended", "/media/clip.ts", ts, "bytes=1000-", 206, 1000, ts.size() - 1000},
        {"suffix", "/media/clip.mp4", mp4, "bytes=-500", 206, mp4.size() - 500, 500},
        {"film address", film, mp4, "bytes=4096-8191", 206, 4096, 4096},
        {"catch-up address", catchUp, ts, "bytes=0-187", 206, 0, 188},
        {"past the end", "/media/clip.mp4", mp4, "bytes=" + std::to_string(mp4.size()) + "-", 416, 0, 0},
    };
    for (const auto &c : cases) {
        httplib::Headers headers;
        if (!c.range.empty())
            headers.emplace("Range", c.range);
        auto res = client().Get(c.path, headers);
        ASSERT_TRUE(res) << c.label;
        ASSERT_EQ(res->status, c.status) << c.label;
        // The first byte asked for equals the file size, one past the last valid position. The
        // answer then names the size alone, without a range, and there is no slice to compare.
        if (c.status == 416) {
            EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */" + std::to_string(mp4.size())) << c.label;
            continue;
        }
        EXPECT_EQ(res->body, c.file.substr(c.offset, c.length)) << c.label;
        // Content-Range gives the last position, not the length, hence the minus one: offset 0
        // with 2048 bytes reads "bytes 0-2047/" followed by the full size.
        if (c.status == 206) {
            EXPECT_EQ(res->get_header_value("Content-Range"),
                      "bytes " + std::to_string(c.offset) + "-" + std::to_string(c.offset + c.length - 1) + "/"
                          + std::to_string(c.file.size()))
                << c.label;
        }
    }
}

TEST_F(ProviderServerTest, LiveChannelIsAnHlsPlaylistThatMovesOn)
{
    // Reads the number after the tag, which is 22 characters long. A playlist without the tag
    // gives -1.
    const auto sequence = [](const std::string &playlist) {
        const auto at = playlist.find("#EXT-X-MEDIA-SEQUENCE:");
        return at == std::string::npos ? -1 : std::stoi(playlist.substr(at + 22));
    };
    // Searching from the end finds the newest segment, since new ones are added at the bottom of
    // the playlist.
    const auto lastSegment = [](const std::string &playlist) {
        const auto at = playlist.rfind("/hls/");
        return playlist.substr(at, playlist.find('\n', at) - at);
    };
    auto first = client().Get("/live/demo/demo-pass/1.m3u8");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(first->body.rfind("#EXTM3U\n", 0), 0U);
    // An end tag would tell players that nothing more follows, so a live channel must not have
    // one. The fixed playlist at the end of this test must.
    EXPECT_EQ(first->body.find("#EXT-X-ENDLIST"), std::string::npos);
    // Asked again until it has moved on with the clock.
    auto later = client().Get("/live/demo/demo-pass/1.m3u8");
    // Up to 200 tries with pauses of 100 ms give it about 20 seconds. The loop ends earlier once
    // the last segment changes or a request fails.
    for (int tries = 0; later && lastSegment(later->body) == lastSegment(first->body) && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        later = client().Get("/live/demo/demo-pass/1.m3u8");
    }
    ASSERT_TRUE(later);
    // The sequence may stay equal: while the window is still filling, a new segment is added at
    // the end and the first one remains in place.
    EXPECT_GE(sequence(later->body), sequence(first->body));
    EXPECT_NE(lastSegment(later->body), lastSegment(first->body));
    auto segment = client().Get(lastSegment(later->body));
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->status, 200);
    ASSERT_FALSE(segment->body.empty());
    EXPECT_EQ(segment->body[0], '\x47'); // MPEG-TS sync byte

    auto vod = client().Get("/media/vod.m3u8");
    ASSERT_TRUE(vod);
    EXPECT_NE(vod->body.find("#EXT-X-ENDLIST"), std::string::npos);
}

TEST_F(ProviderServerTest, StreamAddressesAnswerLikeAProvider)
{
    const auto &channels = server().catalog().channels;
    // One channel with an archive and one without, so the same kind of catch-up address can be
    // checked for both outcomes.
    const auto archived =
        std::find_if(channels.begin(), channels.end(), [](const Channel &c) { return c.archiveDays > 0; });
    const auto plain =
        std::find_if(channels.begin(), channels.end(), [](const Channel &c) { return c.archiveDays == 0; });
    ASSERT_NE(archived, channels.end());
    ASSERT_NE(plain, channels.end());
    // The form the server expects for the start of a catch-up. The row with a bad stamp writes the
    // date and time differently and gets 400, while a valid stamp on a channel without archive
    // gets 404.
    const std::string stamp = "/2024-03-07:18-30/";
    const struct {
        const char *label;
        std::string path;
        int status;
        std::string type;
    } cases[] = {
        {"live as MPEG-TS", "/live/demo/demo-pass/1.ts", 200, "video/mp2t"},
        {"live in the short form", "/demo/demo-pass/1", 200, "video/mp2t"},
        {"short form with a wrong password", "/demo/wrong/1", 401, ""},
        {"short form of an unknown channel", "/demo/demo-pass/9999", 404, ""},
        {"unknown channel", "/live/demo/demo-pass/9999.m3u8", 404, ""},
        {"unknown film", "/movie/demo/demo-pass/1.mp4", 404, ""},
        {"catch-up", "/timeshift/demo/demo-pass/45" + stamp + std::to_string(archived->id) + ".ts", 200, "video/mp2t"},
        {"catch-up without archive", "/timeshift/demo/demo-pass/45" + stamp + std::to_string(plain->id) + ".ts", 404,
         ""},
        {"catch-up with a bad stamp",
         "/timeshift/demo/demo-pass/45/2024-03-07 18:30/" + std::to_string(archived->id) + ".ts", 400, ""},
        {"channel logo", "/images/live/3.png", 200, "image/png"},
        {"web page instead of a stream", "/check/html", 200, "text/html; charset=utf-8"},
        {"empty stream", "/check/empty", 200, "video/mp2t"},
        {"too many requests", "/check/status/429", 429, ""},
        {"nothing there", "/nothing", 404, ""},
    };
    for (const auto &c : cases) {
        auto res = client().Get(c.path);
        ASSERT_TRUE(res) << c.label;
        EXPECT_EQ(res->status, c.status) << c.label;
        // Rows for errors leave the type empty, so their Content-Type is not compared.
        if (!c.type.empty()) {
            EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.label;
        }
    }
    auto logo = client().Get("/images/movie/90.png");
    ASSERT_TRUE(logo);
    // The fixed eight-byte signature that opens every PNG file, so the content is checked and not
    // just its label.
    EXPECT_EQ(logo->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Continuity counter of the first and last packet with payload, per PID.
std::map<int, std::pair<int, int>> counters(const std::string &ts)
{
    std::map<int, std::pair<int, int>> out;
    // Packets are 188 bytes long. An incomplete packet at the end is skipped, so the reads below
    // stay inside the data.
    for (std::size_t off = 0; off + 188 <= ts.size(); off += 188) {
        const auto *p = reinterpret_cast<const unsigned char *>(ts.data() + off);
        // This bit says whether the packet carries payload. The counter advances with payload
        // packets alone, so the others would disturb the comparison.
        if (!((p[3] >> 4) & 1))
            continue;
        // The packet id has 13 bits: the low five of the second byte, then all of the third. The
        // bytes 0x41 0x00 give 0x100, or 256.
        const int pid = ((p[1] & 0x1f) << 8) | p[2];
        const int cc = p[3] & 0x0f;
        // An entry is inserted at the first packet of an id only, so the first counter stays put
        // while the second follows along to the last packet.
        auto [it, fresh] = out.try_emplace(pid, cc, cc);
        if (!fresh)
            it->second.second = cc;
    }
    return out;
}

TEST(TestProviderMedia, LiveStreamRunsOnSeamlesslyAcrossPassesOverTheClip)
{
    const MediaLibrary media(MediaLibrary::defaultFolder());
    ASSERT_TRUE(media.ok());
    // The sequence numbers further down rely on this: 0, 6 and 12 each begin a new pass over the
    // clip.
    ASSERT_EQ(media.segments().size(), 6U); // six one-second segments
    const struct {
        const char *label;
        int elapsedMs;
        const char *expected;
    } cases[] = {
        {"just started", 300, "SEQUENCE:0\n#EXTINF:1.000000,\n/s/0.ts\n"},
        {"second pass inside the window", 7500,
         "SEQUENCE:4\n#EXTINF:1.000000,\n/s/4.ts\n#EXTINF:1.000000,\n/s/5.ts\n"
         "#EXTINF:1.000000,\n/s/6.ts\n#EXTINF:1.000000,\n/s/7.ts\n"},
    };
    for (const auto &c : cases) {
        // At 300 ms the first segment is already listed. At 7500 ms the newest is number 7, and
        // the window of four goes back to number 4, crossing from the first pass into the second
        // between 5 and 6.
        const std::string playlist = media.livePlaylist(std::chrono::milliseconds(c.elapsedMs), "/s/");
        const auto at = playlist.find("SEQUENCE:");
        ASSERT_NE(at, std::string::npos) << c.label;
        // Compared from the sequence tag to the very end, so extra segments or a closing tag would
        // be noticed, while the header lines before it are left out.
        EXPECT_EQ(playlist.substr(at), c.expected) << c.label;
    }

    // Each pass continues the timestamps of the one before by the same step, at least the
    // clip's length, and the continuity counters carry on from the last segment.
    const std::int64_t first = firstPts(*media.segment(0));
    const std::int64_t second = firstPts(*media.segment(6));
    const std::int64_t third = firstPts(*media.segment(12));
    // Timestamps run at 90000 ticks per second, so six seconds are 540000. The step may exceed
    // that by less than 9000 ticks, a tenth of a second.
    EXPECT_GE(second - first, 6 * 90000);
    EXPECT_LT(second - first, 6 * 90000 + 9000);
    EXPECT_EQ(third - second, second - first);
    // The same shift must hold within a pass too, here for its second segment.
    EXPECT_EQ(firstPts(*media.segment(7)) - firstPts(*media.segment(1)), second - first);
    const auto before = counters(*media.segment(5));
    const auto after = counters(*media.segment(6));
    ASSERT_FALSE(after.empty());
    for (const auto &[pid, cc] : after) {
        ASSERT_TRUE(before.count(pid)) << pid;
        // The counter has four bits and wraps: after 15 comes (15 + 1) % 16 = 0. A jump at the
        // seam would look like lost packets to a player.
        EXPECT_EQ(cc.first, (before.at(pid).second + 1) % 16) << "PID " << pid;
    }
    // The first pass is the clip as made.
    EXPECT_EQ(media.segment(1), media.segments()[1].bytes);

    // The bigger picture of the master playlist keeps in step with the small one, so a player can
    // change between them at any segment.
    for (const std::int64_t sequence : {0, 5, 6, 13}) {
        SCOPED_TRACE(sequence);
        const auto big = media.segment(sequence, Picture::big);
        ASSERT_TRUE(big);
        // The bytes must differ, or the two pictures would be the same stream. The timestamps must
        // be equal all the same.
        EXPECT_NE(*big, *media.segment(sequence));
        EXPECT_EQ(firstPts(*big), firstPts(*media.segment(sequence)));
    }
}

TEST(TestProviderMedia, ImagesDecode)
{
    const std::string png = pngImage(200, 300, 42);
    const QImage image =
        QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(200, 300));
    // With equal sizes, the third argument alone has to change the picture.
    EXPECT_NE(pngImage(8, 8, 1), pngImage(8, 8, 2));
}

TEST_F(ProviderServerTest, GuideIsServedPlainAndGzipped)
{
    auto plain = client().Get("/xmltv.php?username=demo&password=demo-pass");
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->status, 200);
    EXPECT_EQ(plain->get_header_value("Content-Type"), "application/xml; charset=utf-8");
    EXPECT_EQ(plain->body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0U);
    EXPECT_NE(plain->body.find("<programme start=\""), std::string::npos);
    // This address carries no account and must still give the same guide, byte for byte.
    auto open = client().Get("/epg.xml");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->body, plain->body);

    auto c = client();
    // The body has to arrive as sent, because the checks below look at the compressed bytes
    // themselves.
    c.set_decompress(false);
    auto gz = c.Get("/epg.xml.gz");
    ASSERT_TRUE(gz);
    ASSERT_EQ(gz->status, 200);
    EXPECT_EQ(gz->get_header_value("Content-Type"), "application/gzip");
    EXPECT_FALSE(gz->has_header("Content-Encoding")); // a .gz file, not a transfer encoding
    ASSERT_GT(gz->body.size(), 2U);
    // The two bytes that open every gzip file.
    EXPECT_EQ(gz->body.substr(0, 2), "\x1f\x8b");
    // The packed guide must be less than a quarter of the plain size, so data merely wrapped in
    // gzip without real compression would fail.
    EXPECT_LT(gz->body.size(), plain->body.size() / 4);

    EXPECT_EQ(gunzipBytes(gz->body), plain->body);
}

TEST_F(ProviderServerTest, FreeIndexServesCountriesAndPlaylists)
{
    const Json countries = getJson("/api/countries.json");
    ASSERT_TRUE(countries.is_array());
    EXPECT_GE(countries.size(), 20U);
    // The names are matched exactly: the United Kingdom is served as "uk" and not as "gb", and the
    // same list with the ending .m3u8 is not found.
    const struct {
        const char *path;
        int status;
    } cases[] = {
        {"/iptv/countries/uk.m3u", 200},    {"/iptv/countries/gb.m3u", 404},  {"/iptv/countries/us.m3u", 200},
        {"/iptv/languages/fra.m3u", 200},   {"/iptv/languages/xyz.m3u", 404}, {"/iptv/categories/news.m3u", 200},
        {"/iptv/categories/cats.m3u", 404}, {"/iptv/regions/eur.m3u", 404},   {"/iptv/countries/uk.m3u8", 404},
    };
    for (const auto &c : cases) {
        auto res = client().Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
    }
    // Free streams need no account and play like the provider's live channels.
    auto list = client().Get("/iptv/countries/uk.m3u");
    ASSERT_TRUE(list);
    // Looks for the first free stream on this server. The address runs from there to the end of
    // its line and is then cut down to the path for the client.
    const auto at = list->body.find(server().baseUrl() + "/free/");
    ASSERT_NE(at, std::string::npos);
    const std::string address = list->body.substr(at, list->body.find('\n', at) - at);
    auto stream = client().Get(address.substr(server().baseUrl().size()));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->status, 200);
    // The stream is requested without an account and comes back as an HLS playlist, the type that
    // the provider's live channels have in their .m3u8 form.
    EXPECT_EQ(stream->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
}

} // namespace
