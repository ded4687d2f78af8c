/*
 * Builds made-up TV schedules for the channels of a generated catalog and writes them out as an
 * XMLTV document. The catalog is first reduced to one channel per guide id. Each channel's days
 * are then drawn one at a time from a random generator set up from the seed, the channel id and
 * the day number, and each programme goes to a callback as soon as it is ready. No state is kept
 * between days, so one day can be drawn alone and still match the full guide, given the same seed
 * and channel data. Some texts hold & and <, so code that puts them into XML has to escape them.
 */
#include "guide_generator.h"

#include "text_util.h"

#include <unordered_set>

namespace brintle::testprovider {

namespace {

// Goes into each schedule's generator beside the seed and the day, so it has to stay fixed for
// guides to be repeatable from one build to the next.
constexpr std::uint64_t kGuideSalt = 41;

// Both views point at string literals, so a Programme can keep the category without a copy.
struct GuideShow {
    std::string_view title;
    std::string_view category;
};

// Returns a reference to a function-local static list, so it stays valid after the call. No list
// may be empty, because programmesOfDay draws an index below the list's size. Adding or removing a
// show changes that bound and with it the schedules of every genre using the list.
const std::vector<GuideShow> &showsOf(std::string_view genre)
{
    static const std::vector<GuideShow> news = {{"World News", "News"},
                                                {"Morning Briefing", "News"},
                                                {"Business Today", "News"},
                                                {"Weather Watch", "Weather"},
                                                {"The Debate", "Current affairs"}};
    static const std::vector<GuideShow> sports = {{"Football Tonight", "Sports"},
                                                  {"Match of the Week", "Sports"},
                                                  {"Tennis: Highlights", "Sports"},
                                                  {"Motorsport Live", "Sports"},
                                                  {"Skiing World Cup", "Sports"}};
    static const std::vector<GuideShow> movies = {
        {"Feature Film", "Movie"}, {"Late Night Movie", "Movie"}, {"Classic Cinema", "Movie"}, {"Premiere", "Movie"}};
    static const std::vector<GuideShow> kids = {{"Cartoon Club", "Children"},
                                                {"Little Explorers", "Children"},
                                                {"Robot Friends", "Animation"},
                                                {"Story Time", "Children"}};
    static const std::vector<GuideShow> music = {
        {"Top 40", "Music"}, {"Live in Concert", "Music"}, {"Jazz Nights", "Music"}, {"Hits Non-Stop", "Music"}};
    static const std::vector<GuideShow> docs = {{"Planet Wild", "Documentary"},
                                                {"Ancient Worlds", "History"},
                                                {"How It Is Made", "Science"},
                                                {"Deep Ocean", "Nature"}};
    static const std::vector<GuideShow> general = {{"Morning Show", "Entertainment"}, {"Quiz Hour", "Game show"},
                                                   {"Home & Garden", "Lifestyle"},    {"Kitchen Stories", "Cooking"},
                                                   {"Family Drama", "Drama"},         {"Comedy Hour", "Comedy"}};
    // Several genres share a list, so a "weather" channel also shows "The Debate". An empty genre,
    // or one not named here, ends up with the general list.
    if (genre == "news" || genre == "business" || genre == "weather")
        return news;
    if (genre == "sports")
        return sports;
    if (genre == "movies" || genre == "classic")
        return movies;
    if (genre == "kids")
        return kids;
    if (genre == "music")
        return music;
    if (genre == "documentary" || genre == "science")
        return docs;
    return general;
}

// A few titles in the channel's own language, so guides carry text outside ASCII.
std::string_view localTitle(std::string_view lang, std::uint32_t pick)
{
    // Each list has exactly three titles, matching the `% 3` below and the `below(3)` of the
    // caller; a list of another length needs both changed.
    static constexpr std::string_view fra[] = {"Le Journal de 20 h", "Météo à la une", "Ciné-club : Les Étoiles"};
    static constexpr std::string_view deu[] = {"Nachrichten am Abend", "Grüße aus der Küche", "Straßenfeger"};
    static constexpr std::string_view spa[] = {"Noticias de la Mañana", "Fútbol en directo", "Niños y Más"};
    static constexpr std::string_view ell[] = {"Ειδήσεις", "Ο Καιρός", "Ταινία"};
    static constexpr std::string_view ukr[] = {"Новини", "Погода", "Кіно вечора"};
    static constexpr std::string_view jpn[] = {"ニュース", "天気予報", "アニメの時間"};
    if (lang == "fra")
        return fra[pick % 3];
    if (lang == "deu")
        return deu[pick % 3];
    if (lang == "spa")
        return spa[pick % 3];
    if (lang == "ell")
        return ell[pick % 3];
    if (lang == "ukr")
        return ukr[pick % 3];
    if (lang == "jpn")
        return jpn[pick % 3];
    // Empty means there is no local title for this language, "eng" included; programmesOfDay then
    // uses the show's own title.
    return {};
}

// A description is opening, space, body and full stop, so openings bring their own punctuation and
// bodies end without any.
constexpr std::string_view kDescOpen[] = {"Tonight:", "In this episode,", "Live coverage:", "A fresh look:", "Repeat:"};
constexpr std::string_view kDescBody[] = {"the team travels north to meet the people who keep an old harbour alive",
                                          "experts explain what changed this week & why it matters to you",
                                          "two rivals face off in a match that could decide the season",
                                          "a gentle story about friendship, courage and a very stubborn goat",
                                          "the best moments of the festival, with interviews <backstage>",
                                          "a family moves to the coast and discovers a secret in the lighthouse"};

// Minutes. Repeated values act as weights: with an even pick, 30 and 60 each come up three times
// in ten, and the average is 54 minutes.
constexpr int kDurations[] = {15, 30, 30, 30, 45, 60, 60, 60, 90, 120};

} // namespace

std::int64_t dayFloor(std::int64_t epochSeconds)
{
    // Integer division rounds towards zero, so times before 1970 need the shift to round down. For
    // -1 this gives -86400 / 86400 = -1 and a result of -86400; without it the result would be 0,
    // a day too late. 90000 gives day 1, that is 86400.
    const std::int64_t days = epochSeconds >= 0 ? epochSeconds / 86400 : (epochSeconds - 86399) / 86400;
    return days * 86400;
}

// The first channel with a guide id supplies the name, genre and language; later channels with
// that id are dropped, as are channels without one.
std::vector<GuideChannel> guideChannels(const GeneratedCatalog &catalog)
{
    std::vector<GuideChannel> out;
    std::unordered_set<std::string_view> seen;
    const auto &cs = countries();
    for (const Channel &ch : catalog.channels) {
        if (ch.epgId.empty() || !seen.insert(ch.epgId).second)
            continue;
        std::string name = ch.name;
        // Removes a short prefix and its separator: "UK: News" has the colon at 2 and becomes
        // "News". In "Live: News" the colon is at 4, so the name stays whole.
        if (const auto colon = name.find(": "); colon != std::string::npos && colon < 4)
            name.erase(0, colon + 2);
        // The language comes from the channel's country, whose value has to be a valid index into
        // countries().
        out.push_back({ch.epgId, std::move(name), ch.genre, cs[static_cast<std::size_t>(ch.country)].language});
    }
    return out;
}

// Draws a length, show, title, episode and description for each programme in turn. All draws come
// from one generator, so adding, removing or reordering one changes the rest of the day.
void programmesOfDay(const GuideChannel &channel, std::int64_t dayStart, std::uint64_t seed,
                     const std::function<void(const Programme &)> &sink)
{
    // The id hash gives channels different schedules under one seed, and the day number (259200
    // gives 3) makes each day independent of the others.
    Rng rng(seed ^ hashText(channel.id), kGuideSalt, static_cast<std::uint64_t>(dayStart / 86400));
    const auto &shows = showsOf(channel.genre);
    const std::int64_t dayEnd = dayStart + 86400;
    // Reused for the whole day, so a sink that wants to keep a programme has to copy it.
    Programme p;
    p.lang = channel.lang == "eng" || channel.lang.empty() ? std::string_view("en") : channel.lang.substr(0, 2);
    for (std::int64_t t = dayStart; t < dayEnd;) {
        const std::int64_t length = static_cast<std::int64_t>(rng.pick(kDurations)) * 60;
        p.start = t;
        // The last programme is cut at midnight: one of 60 minutes starting at 23:30 stops after
        // 30. The next day can then start at its own midnight without an overlap.
        p.stop = std::min(dayEnd, t + length);
        const GuideShow &show = shows[rng.below(static_cast<std::uint32_t>(shows.size()))];
        // The title number is drawn before the language is looked at, so languages without local
        // titles use up the same draws.
        const std::string_view local = rng.percent(25) ? localTitle(channel.lang, rng.below(3)) : std::string_view();
        p.title.assign(local.empty() ? show.title : local);
        p.category = show.category;
        // Without this, a programme with no episode would keep the subtitle of the one before.
        p.subtitle.clear();
        if (rng.percent(30)) {
            p.subtitle = "Episode ";
            appendInt(p.subtitle, 1 + rng.below(40));
        }
        p.desc.assign(rng.pick(kDescOpen));
        p.desc.push_back(' ');
        p.desc.append(rng.pick(kDescBody));
        p.desc.push_back('.');
        sink(p);
        t = p.stop;
    }
}

std::string xmltvGuide(const std::vector<GuideChannel> &channels, const GuideSpec &spec)
{
    // A limit above the number of channels is lowered to it, so the loops below stay inside the
    // list.
    const std::size_t count =
        spec.maxChannels > 0 ? std::min(channels.size(), static_cast<std::size_t>(spec.maxChannels)) : channels.size();
    std::string out;
    // A guess of 30 programmes a day at 300 bytes each, to avoid repeated regrowth: 2,000 channels
    // over 7 days reserve about 126 MB. A longer text still fits, as the string grows.
    out.reserve(count * static_cast<std::size_t>(spec.days) * 30 * 300 + 4096);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
               "<tv generator-info-name=\"Brintle test provider\">\n");
    // Both loops use the same count, so each programme refers to a channel declared here.
    for (std::size_t i = 0; i < count; ++i) {
        const GuideChannel &ch = channels[i];
        out.append("  <channel id=\"");
        appendXmlText(out, ch.id);
        out.append("\">\n    <display-name>");
        appendXmlText(out, ch.name);
        out.append("</display-name>\n  </channel>\n");
    }
    const std::int64_t first = dayFloor(spec.start);
    for (std::size_t i = 0; i < count; ++i) {
        const GuideChannel &ch = channels[i];
        for (int d = 0; d < spec.days; ++d) {
            // The sink runs during the call, so capturing `out` and `ch` by reference is enough.
            // Days are a fixed 86,400 seconds apart because the times are UTC, which is also why
            // "+0000" is written below.
            programmesOfDay(ch, first + static_cast<std::int64_t>(d) * 86400, spec.seed, [&](const Programme &p) {
                out.append("  <programme start=\"");
                appendCompactDateTime(out, p.start);
                out.append(" +0000\" stop=\"");
                appendCompactDateTime(out, p.stop);
                out.append(" +0000\" channel=\"");
                appendXmlText(out, ch.id);
                out.append("\">\n    <title lang=\"");
                out.append(p.lang);
                out.append("\">");
                appendXmlText(out, p.title);
                out.append("</title>\n");
                if (!p.subtitle.empty()) {
                    out.append("    <sub-title>");
                    appendXmlText(out, p.subtitle);
                    out.append("</sub-title>\n");
                }
                out.append("    <desc lang=\"");
                out.append(p.lang);
                out.append("\">");
                appendXmlText(out, p.desc);
                out.append("</desc>\n    <category>");
                appendXmlText(out, p.category);
                out.append("</category>\n  </programme>\n");
            });
        }
    }
    out.append("</tv>\n");
    return out;
}

std::string xmltvGuide(const GeneratedCatalog &catalog, const GuideSpec &spec)
{
    return xmltvGuide(guideChannels(catalog), spec);
}

std::string xmltvGuide(int channels, int days, std::int64_t start, std::uint64_t seed)
{
    // Duplicates and channels without guide id take up some of the catalog; ask for enough.
    CatalogSpec spec{channels + channels / 4 + 8, 0, 0, seed};
    // The catalog is a temporary that ends with this statement, so the views in a GuideChannel
    // must refer to text that outlives it.
    std::vector<GuideChannel> list = guideChannels(generateCatalog(spec));
    // Doubles the request until enough distinct guide ids turn up. For 2,000 channels the first
    // try asks for 2,508 and the second for 5,016.
    while (static_cast<int>(list.size()) < channels) {
        spec.live *= 2;
        list = guideChannels(generateCatalog(spec));
    }
    return xmltvGuide(list, GuideSpec{start, days, channels, seed});
}

} // namespace brintle::testprovider
