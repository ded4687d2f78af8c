#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Deterministic catalog of a made-up provider: the same parameters always give the same
// bytes. Benchmarks call these functions directly, so they return plain strings.
namespace brintle::testprovider {

struct CatalogSpec {
    int live = 60;
    int movies = 120;
    int series = 30;
    std::uint64_t seed = 1;
    // Adds three copies of "The Long Road (2019)" (plain, 1080p and 4K) after the generated
    // films, in the first film category: a title the metadata stand-in knows, with copies.
    bool showcase = false;
    // Anime after everything generated: `animeSeries` series categories ("Anime Series", "Shonen",
    // "Donghua"...) of three shows each, `animeFilms` films in "Anime Movies" and `animeChannels`
    // channels in a live group "Anime". None by default, so other catalogs stay as they were.
    int animeSeries = 0;
    int animeFilms = 0;
    int animeChannels = 0;
    // When not empty, the first series' plot in place of the made-up one: a text a client must
    // show as it is written (markup, say).
    std::string firstSeriesPlot;
    // Names the last live category "XXX | Adult", so its channels count as adult ones.
    bool adult = false;
};

struct Country {
    std::string_view code; // ISO 3166 alpha-2, upper case
    std::string_view name;
    std::string_view language; // ISO 639-3
    std::string_view prefix;   // as providers write it in front of names
};
[[nodiscard]] const std::vector<Country> &countries();

struct CategoryEntry {
    int id = 0;
    std::string name;
};

struct Channel {
    int id = 0;
    std::string name;
    int categoryId = 0;
    std::string epgId;          // empty: none
    bool epgNull = false;       // written as null instead of ""
    int country = 0;            // index into countries()
    std::string_view genre;     // free-index category id, e.g. "news"
    int archiveDays = 0;        // 0: no catch-up
    bool archiveAsText = false; // "tv_archive_duration" written as a string
    int logo = 0;               // 0 image, 1 empty text, 2 null
    int duplicateOf = -1;       // index of the channel this one repeats, -1 for none
    std::string userAgent;      // non-empty: the playlist carries an #EXTVLCOPT for it
};

struct Film {
    int id = 0;
    std::string name;
    int categoryId = 0;
    int year = 0;
    std::string rating; // text as written; may be empty
    bool ratingAsNumber = false;
    std::string extension; // may be empty
    bool poster = true;
    std::string_view genre;
    std::string plot;
    int minutes = 90;
};

struct Show {
    int id = 0;
    std::string name;
    int categoryId = 0;
    int year = 0;
    std::string rating;
    std::string_view genre;
    std::string plot;
    std::string cast;
    std::string director;
    int seasons = 1;
    int episodeMinutes = 45;
    bool cover = true;
};

struct GeneratedCatalog {
    CatalogSpec spec;
    std::vector<CategoryEntry> liveCategories, filmCategories, seriesCategories;
    std::vector<Channel> channels;
    std::vector<Film> films;
    std::vector<Show> shows;

    [[nodiscard]] const Channel *channel(int streamId) const;
    [[nodiscard]] const Film *film(int streamId) const;
    [[nodiscard]] const Show *show(int seriesId) const;
};

[[nodiscard]] GeneratedCatalog generateCatalog(const CatalogSpec &spec);

// Where list entries point for images; the server serves these paths.
struct Links {
    std::string base = "http://127.0.0.1:8080";
    std::string user = "demo";
    std::string pass = "demo-pass";
};

// The six player API lists in the order a client fetches them.
enum class ListKind { LiveCategories, LiveStreams, VodCategories, VodStreams, SeriesCategories, Series };
inline constexpr std::array<std::string_view, 6> kListActions = {"get_live_categories",   "get_live_streams",
                                                                 "get_vod_categories",    "get_vod_streams",
                                                                 "get_series_categories", "get_series"};

[[nodiscard]] std::string listJson(const GeneratedCatalog &catalog, ListKind kind, const Links &links = {});
[[nodiscard]] std::array<std::string, 6> playerApiLists(const GeneratedCatalog &catalog, const Links &links = {});
[[nodiscard]] std::array<std::string, 6> playerApiLists(const CatalogSpec &spec, const Links &links = {});

// get.php?type=m3u_plus: live channels, then films. `output` "m3u8"/"hls" gives HLS addresses
// for live channels, "bare" the short /user/pass/id form, anything else MPEG-TS ones.
[[nodiscard]] std::string m3uPlaylist(const GeneratedCatalog &catalog, const Links &links = {},
                                      std::string_view output = "ts");
[[nodiscard]] std::string m3uPlaylist(const CatalogSpec &spec, const Links &links = {});

// Addresses as the player API client builds them.
[[nodiscard]] std::string liveUrl(const Links &links, int streamId, std::string_view ext = "m3u8");
[[nodiscard]] std::string movieUrl(const Links &links, const Film &film);
[[nodiscard]] std::string imageUrl(const Links &links, std::string_view kind, int id);

} // namespace brintle::testprovider
