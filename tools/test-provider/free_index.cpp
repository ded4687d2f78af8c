/*
 * Presents the catalogue in the manner of a public channel index: a country list as JSON, and
 * playlists filtered by country, language or genre. freePlaylist first checks the key against the
 * list for its kind and returns nothing if it is unknown, then walks the channels once. A known
 * key that matches no channel still yields the header line, which keeps an empty playlist apart
 * from one that does not exist.
 */
#include "free_index.h"

#include "text_util.h"

#include <algorithm>

namespace brintle::testprovider {

namespace {

// Regional indicator letters make the flag emoji of a country code.
std::string flagOf(std::string_view code)
{
    std::string out;
    for (const char c : code) {
        // Needs upper-case letters, as the offset counts from 'A': "GB" gives U+1F1EC and U+1F1E7.
        // The lines below write the code point as four UTF-8 bytes, F0 9F 87 AC for the first of
        // these.
        const std::uint32_t cp = 0x1F1E6 + static_cast<std::uint32_t>(c - 'A');
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// Changes ASCII letters alone, whatever the locale.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

const std::vector<std::string_view> &freeLanguageCodes()
{
    static const std::vector<std::string_view> codes = {"eng", "spa", "fra", "deu", "por", "ita", "nld", "rus", "ukr",
                                                        "pol", "tur", "ara", "heb", "fas", "hin", "ben", "urd", "tam",
                                                        "zho", "jpn", "kor", "vie", "tha", "ind", "swe", "nor", "dan",
                                                        "fin", "ell", "ron", "hun", "ces", "srp", "hrv", "bul"};
    return codes;
}

const std::vector<std::string_view> &freeCategoryIds()
{
    static const std::vector<std::string_view> ids = {
        "news",        "sports",  "movies",      "series",  "entertainment", "kids",      "animation",
        "family",      "comedy",  "documentary", "music",   "culture",       "education", "science",
        "lifestyle",   "cooking", "travel",      "outdoor", "classic",       "business",  "weather",
        "legislative", "public",  "religious",   "auto",    "shop",          "relax",     "general"};
    return ids;
}

std::string freeCountriesJson()
{
    std::string out = "[";
    for (const Country &c : countries()) {
        out += "{\"name\":";
        appendJsonString(out, c.name);
        out += ",\"code\":";
        appendJsonString(out, c.code);
        out += ",\"languages\":[";
        appendJsonString(out, c.language);
        out += "],\"flag\":";
        appendJsonString(out, flagOf(c.code));
        // The trailing comma is right even after the last country, because the fixed entries below
        // always follow.
        out += "},";
    }
    // These two entries are irregular: one has a number as its code and no languages, the other
    // has no name, and both lack a flag. A client reading the list has to cope with them.
    out += R"({"name":"Nowhere","code":999,"languages":[]},{"code":"XK","languages":["sqi"]}])";
    return out;
}

std::optional<std::string> freePlaylist(const GeneratedCatalog &catalog, FreeListKind kind, std::string_view key,
                                        const std::string &base)
{
    const auto &cs = countries();
    // Stays -1 for languages and categories, where the match below does not read it.
    int country = -1;
    switch (kind) {
    case FreeListKind::Country: {
        // The index names the United Kingdom "uk"; "gb" itself is not a playlist there.
        if (key == "gb")
            return std::nullopt;
        const std::string code = key == "uk" ? std::string("gb") : std::string(key);
        // Table codes are lowered but the key is not, so "us" is found and "US" is refused.
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (lower(cs[i].code) == code)
                country = static_cast<int>(i);
        if (country < 0)
            return std::nullopt;
        break;
    }
    case FreeListKind::Language: {
        const auto &codes = freeLanguageCodes();
        if (std::find(codes.begin(), codes.end(), key) == codes.end())
            return std::nullopt;
        break;
    }
    case FreeListKind::Category: {
        const auto &ids = freeCategoryIds();
        if (std::find(ids.begin(), ids.end(), key) == ids.end())
            return std::nullopt;
        break;
    }
    }
    std::string out = "#EXTM3U\n";
    for (const Channel &ch : catalog.channels) {
        // Copies of a channel are left out, so the index lists the original alone.
        if (ch.duplicateOf >= 0)
            continue;
        // Looked up before the kind is tested, so ch.country has to be a valid index into
        // countries() for every kind of list. A language match goes by the country's language, not
        // by a field of the channel.
        const Country &c = cs[static_cast<std::size_t>(ch.country)];
        const bool match = kind == FreeListKind::Country ? ch.country == country
            : kind == FreeListKind::Language             ? c.language == key
                                                         : ch.genre == key;
        if (!match)
            continue;
        // The index writes plain names with the resolution in brackets.
        std::string name = ch.name;
        // Removes a short prefix up to the next space: "UK: News One" has its mark at position 2
        // and becomes "News One". A mark at position 5 or later counts as part of the name. If no
        // space follows, npos + 1 wraps to 0 and nothing is erased.
        if (const auto sep = name.find_first_of(":-|"); sep != std::string::npos && sep < 5)
            name.erase(0, name.find(' ', sep) + 1);
        std::string group(ch.genre);
        if (!group.empty())
            group[0] = static_cast<char>(group[0] - 'a' + 'A');
        // Image addresses contain no account, so Links with just the base is enough.
        out += "#EXTINF:-1 tvg-id=\"" + ch.epgId + "\" tvg-logo=\"" + imageUrl(Links{base, "", ""}, "live", ch.id)
            + "\" group-title=\"" + group + "\"," + name + " (720p)\n";
        // Ids divisible by 7 carry a referrer line, so the playlist mixes entries with and without
        // one.
        if (ch.id % 7 == 0)
            out += "#EXTVLCOPT:http-referrer=" + base + "/\n";
        out += base + "/free/" + std::to_string(ch.id) + ".m3u8\n";
    }
    return out;
}

} // namespace brintle::testprovider
