/*
 * Answers metadata requests with JSON text built from two fixed tables of titles and, for some
 * lists, from a generated catalog. A request has its key checked first, then its path compared
 * with the search and list addresses, and last with the ids of the fixed titles; what matches
 * nothing gets a 404 document. The tables are built at first use and only read after that, so
 * answers are made from copies.
 */
#include "metadata_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace brintle::testprovider {

namespace {

using nlohmann::json;

// Lists send `summary` alone; a details answer lays `details` over it, so a key present in both
// takes its value from `details`.
struct Title {
    json summary; // as a search or list result shows it
    json details; // the rest of the details document
};

// Members are numbered from 1, so ids start at 9001 and repeat between titles. Odd members get a
// picture path, even ones a null.
json castOf(int count, const std::string &prefix)
{
    json cast = json::array();
    for (int i = 1; i <= count; ++i) {
        json member = {{"id", 9000 + i},
                       {"name", prefix + " Actor " + std::to_string(i)},
                       {"character", "Role " + std::to_string(i)}};
        member["profile_path"] = i % 2 ? json("/p" + std::to_string(i) + ".jpg") : json(nullptr);
        cast.push_back(member);
    }
    return cast;
}

// Built once, on the first call, and shared by reference. In these brace lists nlohmann makes an
// object of a list whose elements are all pairs starting with a string, and an array of any other;
// the extra brace level around a lone entry is what keeps it an array of one object.
const std::vector<Title> &films()
{
    static const std::vector<Title> titles = [] {
        std::vector<Title> out;
        // Several lists here open with near misses: a teaser and a Vimeo trailer stand before the
        // first YouTube trailer, a screenplay credit before two directors, and a blank US
        // certification before " PG-13 ", which keeps its spaces.
        out.push_back(
            {{{"id", 550},
              {"title", "The Long Road"},
              {"release_date", "2019-03-01"},
              {"poster_path", "/long-road.jpg"},
              {"vote_average", 7.8},
              {"overview", "Two brothers cross a continent."}},
             {{"backdrop_path", "/long-road-wide.jpg"},
              {"runtime", 128.6},
              {"status", "Released"},
              {"tagline", "Every mile counts."},
              {"genres", {{{"id", 18}, {"name", "Drama"}}, {{"id", 12}, {"name", "Adventure"}}}},
              {"production_countries",
               {{{"iso_3166_1", "GB"}, {"name", "United Kingdom"}}, {{"iso_3166_1", "FR"}, {"name", "France"}}}},
              {"credits",
               {{"cast", castOf(30, "Road")},
                {"crew",
                 {{{"name", "Ann Writer"}, {"job", "Screenplay"}},
                  {{"name", "Dee Rector"}, {"job", "Director"}},
                  {{"name", "Co Rector"}, {"job", "Director"}}}}}},
              {"videos",
               {{"results",
                 {{{"site", "YouTube"}, {"type", "Teaser"}, {"key", "teaser-key"}},
                  {{"site", "Vimeo"}, {"type", "Trailer"}, {"key", "vimeo-key"}},
                  {{"site", "YouTube"}, {"type", "Trailer"}, {"key", "road-trailer"}},
                  {{"site", "YouTube"}, {"type", "Trailer"}, {"key", "second-trailer"}}}}}},
              {"release_dates",
               {{"results",
                 {{{"iso_3166_1", "GB"}, {"release_dates", {{{"certification", "12A"}}}}},
                  "not an entry",
                  {{"iso_3166_1", "US"},
                   {"release_dates", {{{"certification", " "}}, {{"certification", " PG-13 "}}}}}}}}}}});
        // An empty release date, no poster, and ratings only for other countries.
        out.push_back({{{"id", 551},
                        {"title", "Quiet Harbour"},
                        {"release_date", ""},
                        {"poster_path", nullptr},
                        {"vote_average", 0}},
                       {{"overview", "A village waits."},
                        {"release_dates",
                         {{"results",
                           {{{"iso_3166_1", "FR"}, {"release_dates", {{{"certification", ""}}}}},
                            {{"iso_3166_1", "DE"}, {"release_dates", {{{"certification", " 12 "}}}}},
                            {{"iso_3166_1", "NL"}, {"release_dates", {{{"certification", "9"}}}}}}}}}}});
        // A result whose id could reach into another path.
        out.push_back({{{"id", "551/../../account"},
                        {"title", "Odd Identity"},
                        {"release_date", "2001-01-01"},
                        {"poster_path", "/odd.jpg"}},
                       json::object()});
        // An untitled result, which lists must drop.
        out.push_back({{{"id", 553}, {"title", ""}, {"release_date", "2020-01-01"}}, json::object()});
        return out;
    }();
    return titles;
}

const std::vector<Title> &shows()
{
    static const std::vector<Title> titles = [] {
        std::vector<Title> out;
        out.push_back(
            {{{"id", 1399},
              {"name", "Northern Lights"},
              {"first_air_date", "2011-04-17"},
              {"poster_path", "/northern.jpg"},
              {"vote_average", 8.4},
              {"overview", "Winter is long."}},
             {{"number_of_seasons", 8},
              {"number_of_episodes", 73},
              {"status", "Ended"},
              {"tagline", ""},
              {"episode_run_time", {57}},
              {"created_by", {{{"name", "Cree Ator"}}, {{"name", "Second Creator"}}}},
              {"networks", {{{"name", "HBX"}}, {{"name", "Other"}}}},
              {"genres", {{{"name", "Drama"}}}},
              {"credits", {{"cast", castOf(3, "North")}, {"crew", {{{"name", "Not Used"}, {"job", "Director"}}}}}},
              {"content_ratings",
               {{"results",
                 {{{"iso_3166_1", "DE"}, {"rating", "16"}}, {{"iso_3166_1", "US"}, {"rating", "TV-MA"}}}}}}}});
        // The date is a bare year, which the year filter can still match, and the poster path is
        // an empty string where "Quiet Harbour" has null.
        out.push_back({{{"id", 1400},
                        {"name", "Small Hours"},
                        {"first_air_date", "2023"},
                        {"poster_path", ""},
                        {"vote_average", 6.1}},
                       // Details whose overview is only blanks.
                       {{"overview", "  "}}});
        return out;
    }();
    return titles;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A missing parameter and an empty one both come back as an empty string, which fails the key
// check and switches a search filter off.
std::string param(const std::multimap<std::string, std::string> &query, const std::string &key)
{
    const auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

// Keeps the titles that pass both filters, in table order. The name must match whole apart from
// case: "the long road" finds film 550, "road" finds nothing. `tv` has to fit the table, or every
// title and date reads as empty.
json resultsOf(const std::vector<Title> &titles, const std::string &name, const std::string &year, bool tv)
{
    json results = json::array();
    for (const Title &t : titles) {
        // value() falls back only when the key is absent; a null or a number there would throw, so
        // names and dates in the tables must be strings.
        const std::string title = t.summary.value(tv ? "name" : "title", "");
        const std::string date = t.summary.value(tv ? "first_air_date" : "release_date", "");
        if (!name.empty() && lower(title) != lower(name))
            continue;
        if (!year.empty() && date.compare(0, 4, year) != 0)
            continue;
        results.push_back(t.summary);
    }
    return results;
}

MetadataReply page(json results)
{
    // Read before the move below: the initialiser runs left to right, so by the time
    // `total_results` is filled `results` has been emptied.
    const auto count = results.size();
    return {200,
            json{{"page", 1}, {"results", std::move(results)}, {"total_pages", 1}, {"total_results", count}}.dump()};
}

MetadataReply failure(int status, int code, const std::string &message)
{
    return {status, json{{"success", false}, {"status_code", code}, {"status_message", message}}.dump()};
}

bool endsWith(const std::string &text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A generated name as the service would title it: no "XX - " prefix, quality tag or "(year)".
std::string serviceTitle(std::string name)
{
    // The dash may stand at index 5 at most, with only capitals and digits before it: "UK - Title"
    // has it at 2 and loses five characters, while "Up - Title" stays whole because of the small
    // p.
    if (const auto dash = name.find(" - "); dash != std::string::npos && dash <= 5
        && std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dash),
                       [](unsigned char c) { return std::isupper(c) || std::isdigit(c); }))
        name.erase(0, dash + 3);
    // Tags go before the year is looked for, so "Film (2019) 4K" ends up as "Film"; the year test
    // below needs the bracket at the very end.
    for (const std::string_view tag : {std::string_view(" [4K]"), std::string_view(" 4K")})
        if (endsWith(name, tag))
            name.erase(name.size() - tag.size());
    // A space, two brackets and four characters make 7; the name must be longer than that, so
    // something is left after the cut.
    if (name.size() > 7 && endsWith(name, ")") && name.compare(name.size() - 7, 2, " (") == 0)
        name.erase(name.size() - 7);
    return name;
}

struct Made {
    const char *title;
    const char *date; // may be empty
    double vote;
    const char *overview;
};

// Titles no generated catalog holds, each list its own.
constexpr Made kMadeUp[4][3] = {
    {{"The Quillfeather Affair", "2021-05-02", 7.1, "A tailor keeps a secret ledger."},
     {"Zephyr Ninefold", "", 0, ""},
     {"Marrow and Moss", "2017-10-10", 6.4, "Two gardeners feud for a decade."}},
    {{"Pelican Dossier", "2019-03-03", 7.7, "A clerk finds a second set of books."},
     {"The Velvet Orrery", "2014-08-20", 8.1, "An astronomer's last commission."},
     {"Gravel Hymns", "2023-01-15", 5.9, "A choir on the road."}},
    {{"Copperline", "2016-09-09", 7.3, "A railway town in its last winter."},
     {"The Wicker Ledger", "2012-02-12", 6.8, ""},
     {"Saltmarsh Radio", "2020-06-06", 7.9, "A pirate station on the coast."}},
    {{"Lanternfish", "2001-04-04", 8.3, "A diver who never surfaces."},
     {"Orchard of Hours", "1998-11-11", 7.0, "A clockmaker's daughter."},
     {"Bramble Street Nine", "2005-07-07", 6.2, "Neighbours, one summer."}},
};

// A list of the service: `count` titles of the catalog from `first` on, with a made-up title
// after every second one.
json libraryList(const GeneratedCatalog *catalog, int list, bool tv, std::size_t first, std::size_t count)
{
    json results = json::array();
    std::size_t made = 0;
    auto addMade = [&] {
        if (made >= std::size(kMadeUp[list]))
            return;
        const Made &m = kMadeUp[list][made];
        const int id = 8000 + list * 100 + static_cast<int>(made++);
        json entry = {{"id", id},
                      {tv ? "name" : "title", m.title},
                      {tv ? "first_air_date" : "release_date", m.date},
                      {"vote_average", m.vote},
                      {"overview", m.overview}};
        // `made` was raised when the id was formed, so 2 means the second title of the list: in
        // list 2 that is id 8201, and it has no poster.
        entry["poster_path"] = made == 2 ? json(nullptr) : json("/made-" + std::to_string(id) + ".jpg");
        results.push_back(std::move(entry));
    };
    // Without a catalog the size is 0, the loop is skipped and the list holds the made-up titles
    // alone.
    const std::size_t size = catalog ? (tv ? catalog->shows.size() : catalog->films.size()) : 0;
    for (std::size_t i = first; i < std::min(size, first + count); ++i) {
        const std::string name = tv ? catalog->shows[i].name : catalog->films[i].name;
        const int year = tv ? catalog->shows[i].year : catalog->films[i].year;
        const int id = tv ? catalog->shows[i].id : catalog->films[i].id;
        // The offset of 20000 keeps catalog ids apart from the 8000s of the made-up titles, while
        // the poster path uses the catalog's own id. The vote follows the id too: 47 % 30 = 17
        // gives 7.7.
        results.push_back({{"id", 20000 + id},
                           {tv ? "name" : "title", serviceTitle(name)},
                           {tv ? "first_air_date" : "release_date", std::to_string(year) + "-06-01"},
                           {"poster_path", "/lib-" + std::to_string(id) + ".jpg"},
                           {"vote_average", 6.0 + static_cast<double>(id % 30) / 10.0},
                           {"overview", "A title of the provider's own catalog."}});
        if ((i - first) % 2 == 1)
            addMade();
    }
    // Adds what the loop had no room for: a full window of 5 places two made-up titles, so the
    // third comes at the end; one of 6 places all three.
    while (made < std::size(kMadeUp[list]))
        addMade();
    return results;
}

} // namespace

// The key comes first, so a request without it gets 401 whatever its path. List addresses must
// match the whole path; only after them is it tried as "movie/" or "tv/" plus an id.
MetadataReply metadataAnswer(const std::string &path, const std::multimap<std::string, std::string> &query,
                             const GeneratedCatalog *catalog)
{
    if (param(query, "api_key") != kMetadataKey)
        return failure(401, 7, "Invalid API key: You must be granted a valid key.");
    if (path == "search/movie")
        return page(resultsOf(films(), param(query, "query"), param(query, "primary_release_year"), false));
    if (path == "search/tv")
        return page(resultsOf(shows(), param(query, "query"), param(query, "first_air_date_year"), true));
    if (path == "trending/movie/week")
        return page(resultsOf(films(), {}, {}, false));
    // The last two numbers are the window into the catalog. This list takes shows 0 to 4 and
    // "tv/popular" 5 to 9; the film lists take 0 to 5 and 6 to 11, so paired lists share no entry.
    if (path == "trending/tv/week")
        return page(libraryList(catalog, 0, true, 0, 5));
    if (path == "movie/popular")
        return page(libraryList(catalog, 1, false, 0, 6));
    if (path == "tv/popular")
        return page(libraryList(catalog, 2, true, 5, 5));
    if (path == "movie/top_rated")
        return page(libraryList(catalog, 3, false, 6, 6));
    if (path == "tv/top_rated") {
        json results = resultsOf(shows(), {}, {}, true);
        results.push_back({{"id", 1401}, {"first_air_date", "2020-02-02"}}); // no name
        return page(std::move(results));
    }
    for (const bool tv : {false, true}) {
        const std::string prefix = tv ? "tv/" : "movie/";
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        for (const Title &t : tv ? shows() : films()) {
            // dump() turns 550 into "550" for the comparison with "movie/550". The number test
            // skips the film whose id is text, so no path reaches its details.
            if (t.summary.at("id").is_number() && prefix + t.summary.at("id").dump() == path) {
                json details = t.summary;
                // Changes the copy, as the table is shared. update() throws if given anything but
                // an object, which is why titles without details hold json::object() and not an
                // empty brace pair.
                details.update(t.details);
                return {200, details.dump()};
            }
        }
    }
    return failure(404, 34, "The resource you requested could not be found.");
}

} // namespace brintle::testprovider
