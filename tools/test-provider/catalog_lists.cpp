/*
 * Renders a generated catalogue as text, either as the JSON arrays of a player API or as an M3U
 * playlist. The append helpers write into one growing string; listJson picks a helper by ListKind,
 * and playerApiLists runs it over the kinds in turn. The playlist and the single-address functions
 * share appendStreamUrl and appendImageUrl, so an address has the same form wherever it is built.
 * No state is kept between calls: the text depends on the catalogue, the Links and the requested
 * kind or output name.
 */
#include "catalog_generator.h"

#include "text_util.h"

namespace brintle::testprovider {

namespace {

// Writes the id as a quoted string but parent_id as a bare number. The comma goes before an
// element rather than after it, so an empty list comes out as [] and there is no trailing comma to
// remove.
void appendCategories(std::string &out, const std::vector<CategoryEntry> &cats)
{
    out.push_back('[');
    bool first = true;
    for (const auto &c : cats) {
        if (!first)
            out.push_back(',');
        first = false;
        out.append(R"({"category_id":")");
        appendInt(out, c.id);
        out.append(R"(","category_name":)");
        appendJsonString(out, c.name);
        out.append(",\"parent_id\":0}");
    }
    out.push_back(']');
}

void appendLive(std::string &out, const GeneratedCatalog &cat, const Links &links)
{
    // About 360 bytes per channel is an estimate that saves reallocations; longer names just make
    // the string grow past it.
    out.reserve(cat.channels.size() * 360);
    out.push_back('[');
    for (std::size_t i = 0; i < cat.channels.size(); ++i) {
        const Channel &ch = cat.channels[i];
        if (i)
            out.push_back(',');
        out.append("{\"num\":");
        // num is the one-based position in this list, not the channel id, so it shifts when the
        // list order changes.
        appendInt(out, static_cast<std::int64_t>(i + 1));
        out.append(",\"name\":");
        appendJsonString(out, ch.name);
        out.append(R"(,"stream_type":"live","stream_id":)");
        appendInt(out, ch.id);
        out.append(",\"stream_icon\":");
        // A logo value of 0 gives an image address, 1 an empty string and anything else a JSON
        // null. A duplicate shares the image of the channel it copies: duplicateOf 4 asks for
        // image 5, whatever the id of the duplicate itself.
        if (ch.logo == 0)
            appendJsonString(out, imageUrl(links, "live", ch.duplicateOf >= 0 ? ch.duplicateOf + 1 : ch.id));
        else
            out.append(ch.logo == 1 ? "\"\"" : "null");
        out.append(",\"epg_channel_id\":");
        if (ch.epgNull)
            out.append("null");
        else
            appendJsonString(out, ch.epgId);
        out.append(R"(,"added":")");
        // Derived from the id, so the same catalogue gives the same times on each run: channel 10
        // gets 1700000370.
        appendInt(out, 1700000000 + ch.id * 37);
        out.append(R"(","is_adult":"0","category_id":")");
        appendInt(out, ch.categoryId);
        out.append(R"(","category_ids":[)");
        appendInt(out, ch.categoryId);
        out.append(R"(],"custom_sid":"","tv_archive":)");
        out.append(ch.archiveDays > 0 ? "1" : "0");
        out.append(R"(,"direct_source":"","tv_archive_duration":)");
        // The same number of days goes out quoted for some channels and bare for others, so a
        // client has to accept both types. The tv_archive flag before it stays a bare 0 or 1.
        if (ch.archiveAsText) {
            out.push_back('"');
            appendInt(out, ch.archiveDays);
            out.push_back('"');
        } else {
            appendInt(out, ch.archiveDays);
        }
        out.push_back('}');
    }
    out.push_back(']');
}

void appendFilms(std::string &out, const GeneratedCatalog &cat, const Links &links)
{
    out.reserve(cat.films.size() * 380);
    out.push_back('[');
    for (std::size_t i = 0; i < cat.films.size(); ++i) {
        const Film &f = cat.films[i];
        if (i)
            out.push_back(',');
        out.append("{\"num\":");
        appendInt(out, static_cast<std::int64_t>(i + 1));
        out.append(",\"name\":");
        appendJsonString(out, f.name);
        out.append(R"(,"stream_type":"movie","stream_id":)");
        appendInt(out, f.id);
        out.append(",\"stream_icon\":");
        // A film without a poster gets an empty string, where a channel can also have null.
        appendJsonString(out, f.poster ? imageUrl(links, "movie", f.id) : std::string());
        out.append(",\"rating\":");
        // The numeric form copies the rating text unquoted, so that text has to be a valid JSON
        // number. An empty rating becomes 0, because nothing at all after the colon would break
        // the document.
        if (f.ratingAsNumber)
            out.append(f.rating.empty() ? "0" : f.rating);
        else
            appendJsonString(out, f.rating);
        out.append(R"(,"added":")");
        appendInt(out, 1600000000 + f.id * 53);
        out.append(R"(","is_adult":"0","category_id":")");
        appendInt(out, f.categoryId);
        out.append(R"(","category_ids":[)");
        appendInt(out, f.categoryId);
        out.append("],\"container_extension\":");
        appendJsonString(out, f.extension);
        out.append(R"(,"custom_sid":"","direct_source":""})");
    }
    out.push_back(']');
}

void appendShows(std::string &out, const GeneratedCatalog &cat, const Links &links)
{
    out.reserve(cat.shows.size() * 700);
    out.push_back('[');
    for (std::size_t i = 0; i < cat.shows.size(); ++i) {
        const Show &s = cat.shows[i];
        if (i)
            out.push_back(',');
        out.append("{\"num\":");
        appendInt(out, static_cast<std::int64_t>(i + 1));
        out.append(",\"name\":");
        appendJsonString(out, s.name);
        out.append(",\"series_id\":");
        appendInt(out, s.id);
        out.append(",\"cover\":");
        // The cover can be empty, while the backdrop further down is written for the show either
        // way.
        appendJsonString(out, s.cover ? imageUrl(links, "series", s.id) : std::string());
        out.append(",\"plot\":");
        appendJsonString(out, s.plot);
        out.append(",\"cast\":");
        appendJsonString(out, s.cast);
        out.append(",\"director\":");
        appendJsonString(out, s.director);
        out.append(",\"genre\":");
        appendJsonString(out, s.genre);
        // The date is the year followed by a fixed month and day, so 2019 becomes "2019-05-01".
        out.append(R"(,"releaseDate":")");
        appendInt(out, s.year);
        out.append(R"(-05-01","last_modified":")");
        appendInt(out, 1650000000 + s.id * 71);
        out.append(R"(","rating":)");
        appendJsonString(out, s.rating);
        out.append(",\"backdrop_path\":[");
        appendJsonString(out, imageUrl(links, "backdrop", s.id));
        out.append(R"(],"youtube_trailer":"","episode_run_time":")");
        appendInt(out, s.episodeMinutes);
        out.append(R"(","category_id":")");
        appendInt(out, s.categoryId);
        out.append(R"(","category_ids":[)");
        appendInt(out, s.categoryId);
        out.append("]}");
    }
    out.push_back(']');
}

void appendImageUrl(std::string &out, const Links &links, std::string_view kind, int id)
{
    out.append(links.base);
    out.append("/images/");
    out.append(kind);
    out.push_back('/');
    appendInt(out, id);
    out.append(".png");
}

// Builds base/kind/user/pass/id.ext, for example base/live/user/pass/12.ts. The account is part of
// the path here, while image addresses carry none.
void appendStreamUrl(std::string &out, const Links &links, std::string_view kind, int id, std::string_view ext)
{
    out.append(links.base);
    out.push_back('/');
    out.append(kind);
    out.push_back('/');
    out.append(links.user);
    out.push_back('/');
    out.append(links.pass);
    out.push_back('/');
    appendInt(out, id);
    out.push_back('.');
    out.append(ext);
}

// logoId < 0: the entry has an empty logo.
void appendExtinf(std::string &out, std::string_view epg, std::string_view name, const Links &links,
                  std::string_view logoKind, int logoId, std::string_view group)
{
    // A duration of -1 is the usual M3U mark for a stream of unknown length. The name is written
    // twice, as the tvg-name attribute and as the title after the comma, since players differ in
    // which they show.
    out.append("#EXTINF:-1 tvg-id=\"");
    out.append(epg);
    out.append("\" tvg-name=\"");
    out.append(name);
    out.append("\" tvg-logo=\"");
    if (logoId >= 0)
        appendImageUrl(out, links, logoKind, logoId);
    out.append("\" group-title=\"");
    out.append(group);
    out.append("\",");
    out.append(name);
    out.push_back('\n');
}

} // namespace

// The helpers reserve space on the string they are given, which is still empty at that point. A
// kind that matches no case returns an empty string, not an empty array.
std::string listJson(const GeneratedCatalog &catalog, ListKind kind, const Links &links)
{
    std::string out;
    switch (kind) {
    case ListKind::LiveCategories:
        appendCategories(out, catalog.liveCategories);
        break;
    case ListKind::LiveStreams:
        appendLive(out, catalog, links);
        break;
    case ListKind::VodCategories:
        appendCategories(out, catalog.filmCategories);
        break;
    case ListKind::VodStreams:
        appendFilms(out, catalog, links);
        break;
    case ListKind::SeriesCategories:
        appendCategories(out, catalog.seriesCategories);
        break;
    case ListKind::Series:
        appendShows(out, catalog, links);
        break;
    }
    return out;
}

std::array<std::string, 6> playerApiLists(const GeneratedCatalog &catalog, const Links &links)
{
    std::array<std::string, 6> out;
    // Slot i holds the list for the ListKind whose value is i, so reordering the enumerators moves
    // lists to other slots.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = listJson(catalog, static_cast<ListKind>(i), links);
    return out;
}

std::array<std::string, 6> playerApiLists(const CatalogSpec &spec, const Links &links)
{
    // The temporary catalogue lives until the whole expression is done, and the results are
    // strings of their own, so nothing refers to it afterwards.
    return playerApiLists(generateCatalog(spec), links);
}

std::string liveUrl(const Links &links, int streamId, std::string_view ext)
{
    std::string out;
    appendStreamUrl(out, links, "live", streamId, ext);
    return out;
}

std::string movieUrl(const Links &links, const Film &film)
{
    std::string out;
    // An empty extension falls back to mp4, the same rule m3uPlaylist applies, so both give one
    // address for a film. The JSON list shows the empty extension as it is.
    appendStreamUrl(out, links, "movie", film.id, film.extension.empty() ? "mp4" : film.extension);
    return out;
}

std::string imageUrl(const Links &links, std::string_view kind, int id)
{
    std::string out;
    appendImageUrl(out, links, kind, id);
    return out;
}

std::string m3uPlaylist(const GeneratedCatalog &catalog, const Links &links, std::string_view output)
{
    // Any output name other than "m3u8" and "hls" selects ts, an empty one included.
    const std::string_view liveExt = output == "m3u8" || output == "hls" ? "m3u8" : "ts";
    std::string out;
    out.reserve((catalog.channels.size() + catalog.films.size()) * 260 + 200);
    const std::string guide = links.base + "/xmltv.php?username=" + links.user + "&password=" + links.pass;
    // The guide address is given under two attribute names, so a player that knows either one
    // finds it.
    out.append("#EXTM3U url-tvg=\"" + guide + "\" x-tvg-url=\"" + guide + "\"\n");
    // Group names are looked up by category id. Ids have to lie between 0 and the number of
    // categories: three categories make slots 0 to 3, and slot 0 stays empty when ids start at 1.
    // The slots are views, so the names must outlive the loops below.
    std::vector<std::string_view> liveGroups(catalog.liveCategories.size() + 1);
    for (const auto &c : catalog.liveCategories)
        liveGroups[static_cast<std::size_t>(c.id)] = c.name;
    for (const Channel &ch : catalog.channels) {
        // Both JSON forms of a missing logo, empty and null, become -1 here and so an empty
        // tvg-logo.
        const int logo = ch.logo != 0 ? -1 : ch.duplicateOf >= 0 ? ch.duplicateOf + 1 : ch.id;
        appendExtinf(out, ch.epgId, ch.name, links, "live", logo, liveGroups[static_cast<std::size_t>(ch.categoryId)]);
        // The option line has to stand between the #EXTINF line and the address, because it
        // applies to the entry that follows.
        if (!ch.userAgent.empty()) {
            out.append("#EXTVLCOPT:http-user-agent=");
            out.append(ch.userAgent);
            out.push_back('\n');
        }
        if (output == "bare") {
            // The short form some providers list: /user/pass/id, no kind and no extension.
            out.append(links.base + '/' + links.user + '/' + links.pass + '/');
            appendInt(out, ch.id);
        } else {
            appendStreamUrl(out, links, "live", ch.id, liveExt);
        }
        out.push_back('\n');
    }
    std::vector<std::string_view> filmGroups(catalog.filmCategories.size() + 1);
    // Film category ids start above 1000, so 1003 lands in slot 3. The lookup for each film below
    // subtracts the same offset, and the two have to change together.
    for (const auto &c : catalog.filmCategories)
        filmGroups[static_cast<std::size_t>(c.id - 1000)] = c.name;
    for (const Film &f : catalog.films) {
        // Films have no guide id. Their address ignores the output argument, so "bare" and "m3u8"
        // change live entries alone.
        appendExtinf(out, "", f.name, links, "movie", f.poster ? f.id : -1,
                     filmGroups[static_cast<std::size_t>(f.categoryId - 1000)]);
        appendStreamUrl(out, links, "movie", f.id, f.extension.empty() ? "mp4" : f.extension);
        out.push_back('\n');
    }
    return out;
}

std::string m3uPlaylist(const CatalogSpec &spec, const Links &links)
{
    return m3uPlaylist(generateCatalog(spec), links);
}

} // namespace brintle::testprovider
