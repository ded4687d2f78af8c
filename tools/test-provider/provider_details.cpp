/*
 * Writes three JSON documents by appending text to a string: a film's details, a series with its
 * seasons and episodes, and the coming programmes of a channel. An id the catalog does not know
 * gets an empty document. Some values are drawn from generators set up with the catalog's seed, a
 * fixed number and the id, so the order of draws is part of the result. Episode counts and ids
 * come from shared helpers, which keeps the two halves of a series document in step.
 */
#include "provider_details.h"

#include "guide_generator.h"
#include "text_util.h"

#include <cstdio>
#include <ctime>

namespace brintle::testprovider {

namespace {

constexpr std::uint64_t kEpisodeSalt = 33;

// Writes the value as a JSON string in every case; bare numbers are appended by hand. The first
// member of an object must pass comma = false.
void appendKey(std::string &out, std::string_view key, std::string_view value, bool comma = true)
{
    if (comma)
        out.push_back(',');
    appendJsonString(out, key);
    out.push_back(':');
    appendJsonString(out, value);
}

std::string intText(std::int64_t v)
{
    std::string s;
    appendInt(s, v);
    return s;
}

std::string twoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// "HH:MM:SS", as providers write durations.
std::string clockText(int seconds)
{
    // 5420 gives 1 hour, 5420 / 60 % 60 = 30 minutes and 20 seconds, so "01:30:20".
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

constexpr const char *kLongerPlot =
    " Along the way they meet strangers who change the course of the journey, lose what they thought"
    " they needed and learn what the road was for. Told over one long summer, the story moves between"
    " the travellers and the people they left behind, and it ends where it began.";

// "YYYY-MM-DD" of the local day `days` days before `now`.
std::string localDate(std::int64_t now, int days)
{
    const auto at = static_cast<std::time_t>(now - std::int64_t{days} * 86400);
    std::tm parts{};
    localtime_r(&at, &parts);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &parts);
    return buf;
}

} // namespace

std::string vodInfoJson(const GeneratedCatalog &catalog, int vodId, const Links &links)
{
    const Film *f = catalog.film(vodId);
    if (!f)
        return R"({"info":[],"movie_data":[]})";
    // Draws are taken in the order of the fields: month, second genre, country, bitrate, age
    // rating. One put in between would shift the draws of the later fields.
    Rng rng(catalog.spec.seed, 23, static_cast<std::uint64_t>(f->id));
    std::string out = "{\"info\":{";
    appendKey(out, "movie_image", f->poster ? imageUrl(links, "movie", f->id) : std::string(), false);
    out.append(",\"backdrop_path\":[");
    appendJsonString(out, imageUrl(links, "backdrop", f->id));
    out.push_back(']');
    appendKey(out, "name", f->name);
    // The month is 1 to 9 for draws of 0 to 8, which is why a fixed "0" can stand before it.
    appendKey(out, "releasedate", intText(f->year) + "-0" + intText(1 + rng.below(9)) + "-15");
    appendKey(out, "rating", f->rating);
    // About a third of the films tell more in their details than in the list: a plot of some
    // 400 characters, as pages that cut long descriptions need.
    Rng more(catalog.spec.seed, 29, static_cast<std::uint64_t>(f->id));
    appendKey(out, "plot", more.percent(35) ? f->plot + std::string(kLongerPlot) : f->plot);
    appendKey(out, "genre", std::string(f->genre) + (rng.percent(50) ? " / Drama" : ""));
    appendKey(out, "director", "Marta Kováč");
    appendKey(out, "cast", "Anna Carter, Léa Dubois, Jonas Müller");
    appendKey(out, "country", rng.percent(50) ? "United States" : "France, Belgium");
    appendKey(out, "youtube_trailer", "");
    appendKey(out, "duration", clockText(f->minutes * 60));
    out.append(",\"duration_secs\":");
    appendInt(out, std::int64_t{f->minutes} * 60);
    out.append(R"(,"video":{"codec_name":"h264","width":320,"height":180})");
    out.append(R"(,"audio":{"codec_name":"aac","channels":2,"tags":{"language":"eng"}})");
    out.append(",\"bitrate\":");
    appendInt(out, 400 + rng.below(4000));
    appendKey(out, "mpaa_rating", rng.percent(50) ? "PG-13" : "");
    out.append(R"(},"movie_data":{"stream_id":)");
    appendInt(out, f->id);
    appendKey(out, "name", f->name);
    appendKey(out, "added", intText(1600000000 + f->id * 53));
    appendKey(out, "category_id", intText(f->categoryId));
    appendKey(out, "container_extension", f->extension);
    out.append(R"(,"custom_sid":"","direct_source":""}})");
    return out;
}

// Callers ask again for the same season and must get the same number, so the generator is set up
// afresh each time from seed, show and season. Show 3, season 2 gives 3 * 64 + 2 = 194; seasons
// below 64 keep such numbers distinct.
int episodesInSeason(const GeneratedCatalog &catalog, const Show &show, int season)
{
    Rng rng(catalog.spec.seed, kEpisodeSalt,
            static_cast<std::uint64_t>(show.id) * 64 + static_cast<std::uint64_t>(season));
    return 4 + static_cast<int>(rng.below(9));
}

// Show 12, season 3, episode 7 gives 12157. Ids stay distinct while episodes stay below 50 and a
// show has at most 20 seasons; season 21 would run into season 1 of the next show id.
int episodeId(const Show &show, int season, int episode)
{
    return show.id * 1000 + season * 50 + episode;
}

// Picks the first show in catalog order with exactly two seasons, or 0 if there is none.
int freshSeriesId(const GeneratedCatalog &catalog)
{
    for (const Show &show : catalog.shows)
        if (show.seasons == 2)
            return show.id;
    return 0;
}

std::string seriesInfoJson(const GeneratedCatalog &catalog, int seriesId, const Links &links, std::int64_t now)
{
    const Show *s = catalog.show(seriesId);
    if (!s)
        return R"({"seasons":[],"info":[],"episodes":[]})";
    // A `now` of 0 or less turns the recent dates off, and every series gets dates based on its
    // year.
    const bool fresh = now > 0 && s->id == freshSeriesId(catalog);
    std::string out = "{\"seasons\":[";
    for (int season = 1; season <= s->seasons; ++season) {
        if (season > 1)
            out.push_back(',');
        out.append("{\"season_number\":");
        appendInt(out, season);
        appendKey(out, "name", "Season " + intText(season));
        out.append(",\"episode_count\":");
        appendInt(out, episodesInSeason(catalog, *s, season));
        appendKey(out, "air_date", intText(s->year + season - 1) + "-09-01");
        out.push_back('}');
    }
    out.append("],\"info\":{");
    appendKey(out, "name", s->name, false);
    appendKey(out, "cover", s->cover ? imageUrl(links, "series", s->id) : std::string());
    appendKey(out, "plot", s->plot);
    appendKey(out, "cast", s->cast);
    appendKey(out, "director", s->director);
    appendKey(out, "genre", s->genre);
    appendKey(out, "releaseDate", intText(s->year) + "-05-01");
    appendKey(out, "rating", s->rating);
    out.append(",\"backdrop_path\":[");
    appendJsonString(out, imageUrl(links, "backdrop", s->id));
    out.push_back(']');
    appendKey(out, "youtube_trailer", "");
    appendKey(out, "episode_run_time", intText(s->episodeMinutes));
    appendKey(out, "category_id", intText(s->categoryId));
    out.append("},\"episodes\":{");
    // Seasons are listed newest first, as some servers do; clients sort them.
    for (int season = s->seasons; season >= 1; --season) {
        // The loop runs downwards, so the highest season is written first and is the one without a
        // comma.
        if (season < s->seasons)
            out.push_back(',');
        out.push_back('"');
        appendInt(out, season);
        out.append("\":[");
        const int count = episodesInSeason(catalog, *s, season);
        for (int e = 1; e <= count; ++e) {
            if (e > 1)
                out.push_back(',');
            const int id = episodeId(*s, season, e);
            out.append(R"({"id":")");
            appendInt(out, id);
            out.append(R"(","episode_num":)");
            appendInt(out, e);
            appendKey(out, "title", s->name + " - S" + twoDigits(season) + "E" + twoDigits(e));
            appendKey(out, "container_extension", e % 5 == 0 ? "mkv" : "mp4");
            out.append(",\"info\":{");
            appendKey(out, "movie_image", imageUrl(links, "episode", id), false);
            appendKey(out, "plot", "Episode " + intText(e) + " of season " + intText(season) + ".");
            // The fresh series' episodes come out every other day up to today.
            int after = 0;
            // `after` counts the episodes that follow this one in the whole series. With seasons
            // of 6 and 5 episodes, S01E04 has 5 + 2 = 7 after it and is dated 14 days ago; the
            // last episode has none and is dated today.
            for (int next = season + 1; fresh && next <= s->seasons; ++next)
                after += episodesInSeason(catalog, *s, next);
            after += count - e;
            // For other series the episode number serves as the day in October, which is a valid
            // day as a season has at most 12 episodes.
            appendKey(out, "releasedate",
                      fresh ? localDate(now, 2 * after) : intText(s->year + season - 1) + "-10-" + twoDigits(e));
            out.append(",\"duration_secs\":");
            appendInt(out, s->episodeMinutes * 60 + 20);
            appendKey(out, "duration", clockText(s->episodeMinutes * 60 + 20));
            out.append("},\"season\":");
            appendInt(out, season);
            out.push_back('}');
        }
        out.push_back(']');
    }
    out.append("}}");
    return out;
}

// Lists up to `limit` programmes that have not ended by `now`. An unknown channel, one without a
// guide id, or a limit of 0 or less gives an empty list.
std::string shortEpgJson(const GeneratedCatalog &catalog, int streamId, int limit, std::int64_t now,
                         std::int64_t clockOffset)
{
    std::string out = "{\"epg_listings\":[";
    const Channel *ch = catalog.channel(streamId);
    if (!ch || ch->epgId.empty() || limit <= 0) {
        out.append("]}");
        return out;
    }
    const auto &cs = countries();
    const GuideChannel gc{ch->epgId, ch->name, ch->genre, cs[static_cast<std::size_t>(ch->country)].language};
    int written = 0;
    // Goes on day by day until the limit is met or `day` is 48 hours or more past `now`, so the
    // list may come out shorter than asked.
    for (std::int64_t day = dayFloor(now); written < limit && day < now + 2L * 86400; day += 86400) {
        programmesOfDay(gc, day, catalog.spec.seed, [&](const Programme &p) {
            // The return leaves only this programme, not the day's walk, so the limit has to be
            // tested here as well. A programme running at `now` is kept; one that stops exactly
            // then is dropped.
            if (written >= limit || p.stop <= now)
                return;
            if (written)
                out.push_back(',');
            out.append(R"({"id":")");
            appendInt(out, p.start / 60);
            out.push_back('"');
            appendKey(out, "epg_id", intText(streamId));
            appendKey(out, "title", base64(p.title));
            appendKey(out, "lang", p.lang);
            // `clockOffset` shifts only the written times; the timestamps below stay unshifted.
            // With 3600 the text reads one hour later than `start_timestamp`.
            appendKey(out, "start", isoDateTime(p.start + clockOffset));
            appendKey(out, "end", isoDateTime(p.stop + clockOffset));
            appendKey(out, "description", base64(p.desc));
            appendKey(out, "channel_id", ch->epgId);
            appendKey(out, "start_timestamp", intText(p.start));
            appendKey(out, "stop_timestamp", intText(p.stop));
            out.push_back('}');
            ++written;
        });
    }
    out.append("]}");
    return out;
}

} // namespace brintle::testprovider
