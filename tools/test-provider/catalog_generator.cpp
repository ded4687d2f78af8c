/*
 * Builds an in-memory catalog of live channels, films and series from a CatalogSpec.
 * generateCatalog clamps the main counts, then runs makeLive, makeFilms, makeSeries and addAnime
 * in that order on one GeneratedCatalog. The first three make categories, then items, drawing from
 * an Rng keyed by the seed, a Salt value and the index. addAnime uses fixed text and must run
 * last, because it continues ids from the current list sizes. Ids run without gaps within each
 * list, which lets the lookup methods turn an id into a vector position by subtraction.
 */
#include "catalog_generator.h"

#include "text_util.h"

#include <algorithm>

namespace brintle::testprovider {

namespace {

// One value per kind of random stream, so category 3 and channel 3 under the same seed draw from
// differently keyed generators. Changing a value changes what a given seed produces.
enum Salt : std::uint64_t { LiveCat = 11, Live = 12, FilmItem = 22, SeriesCat = 31, SeriesItem = 32 };

// The id ends up in Channel::genre, while the group only goes into the category name. Several
// genres can share a group: business and weather both show as "News" but keep their own ids.
struct Genre {
    std::string_view id;   // free-index category id
    std::string_view word; // in channel names
    std::string_view group;
};

constexpr Genre kLiveGenres[] = {
    {"news", "News", "News"},
    {"sports", "Sport", "Sports"},
    {"movies", "Cinema", "Movies"},
    {"kids", "Kids", "Kids"},
    {"music", "Music", "Music"},
    {"documentary", "Docs", "Documentary"},
    {"entertainment", "Plus", "Entertainment"},
    {"general", "1", "General"},
    {"series", "Series", "Series"},
    {"comedy", "Comedy", "Comedy"},
    {"cooking", "Food", "Lifestyle"},
    {"travel", "Travel", "Lifestyle"},
    {"business", "Business", "News"},
    {"weather", "Weather", "News"},
    {"religious", "Faith", "Religious"},
    {"shop", "Shop", "Shopping"},
    {"science", "Science", "Documentary"},
    {"classic", "Classic", "Movies"},
};

// Made-up station names per language; some carry letters outside ASCII on purpose.
const std::vector<std::string_view> &brands(std::string_view language)
{
    // Built on the first call and kept for the life of the program, so the returned reference and
    // the views in it stay valid. No list may be empty, because makeLive indexes with a draw below
    // its size.
    static const std::vector<std::string_view> eng = {"Atlas",    "Beacon",  "Crown",        "Harbour", "Summit",
                                                      "Meridian", "Horizon", "Channel Nine", "Lantern"};
    static const std::vector<std::string_view> fra = {"Télé Lumière", "Canal Étoile", "Azur",
                                                      "Rivage",       "Hexagone",     "Métropole"};
    static const std::vector<std::string_view> deu = {"Kanal Nord", "Welle", "Nordlicht", "Südstern", "Rhein", "Alpen"};
    static const std::vector<std::string_view> spa = {"Canal Sol", "Estrella", "Brisa", "Cumbre", "Aurora", "Señal"};
    static const std::vector<std::string_view> ita = {"Tele Luna", "Stella", "Onda", "Vesuvio", "Città"};
    static const std::vector<std::string_view> por = {"Rede Sol", "Onda Azul", "Brisa", "Atlântico"};
    static const std::vector<std::string_view> nld = {"Polder", "Kanaal", "Lage Land", "Delta"};
    static const std::vector<std::string_view> pol = {"Wisła", "Orzeł", "Kanał Łódź", "Bałtyk"};
    static const std::vector<std::string_view> tur = {"Yıldız", "Boğaz", "Güneş", "Anadolu"};
    static const std::vector<std::string_view> ell = {"Ελληνική", "Αιγαίο", "Ήλιος", "Ολυμπία"};
    static const std::vector<std::string_view> ukr = {"Київ", "Дніпро", "Сонце", "Карпати"};
    static const std::vector<std::string_view> hin = {"Ganga", "भारत", "Sitara", "Sangam"};
    static const std::vector<std::string_view> jpn = {"さくら", "Fuji", "Nippon", "ひかり"};
    static const std::vector<std::string_view> swe = {"Norrsken", "Älv", "Skärgård", "Fjäll"};
    static const std::vector<std::string_view> ara = {"النيل", "Al Noor", "الفجر", "Al Bahr"};
    static const std::vector<std::string_view> ces = {"Česká Vlna", "Vltava", "Morava", "Šumava"};
    if (language == "fra")
        return fra;
    if (language == "deu")
        return deu;
    if (language == "spa")
        return spa;
    if (language == "ita")
        return ita;
    if (language == "por")
        return por;
    if (language == "nld")
        return nld;
    if (language == "pol")
        return pol;
    if (language == "tur")
        return tur;
    if (language == "ell")
        return ell;
    if (language == "ukr")
        return ukr;
    if (language == "hin")
        return hin;
    if (language == "jpn")
        return jpn;
    if (language == "swe")
        return swe;
    if (language == "ara")
        return ara;
    if (language == "ces")
        return ces;
    // A language without its own list falls back to the English names, so a new row in countries()
    // works before it gets brands.
    return eng;
}

constexpr std::string_view kUserAgents[] = {"Mozilla/5.0 (SMART-TV; Linux) AppleWebKit/537.36",
                                            "VLC/3.0.18 LibVLC/3.0.18"};

// The name is what Film::genre stores, whatever the language. The fr and de forms only appear in
// the titles of FR and DE categories.
struct FilmGenre {
    std::string_view name;
    std::string_view fr;
    std::string_view de;
};

constexpr FilmGenre kFilmGenres[] = {
    {"Action", "Action", "Action"},
    {"Comedy", "Comédie", "Komödie"},
    {"Drama", "Drame", "Drama"},
    {"Horror", "Horreur", "Horror"},
    {"Thriller", "Thriller", "Thriller"},
    {"Sci-Fi", "Science-fiction", "Science-Fiction"},
    {"Animation", "Animation", "Animation"},
    {"Documentary", "Documentaire", "Dokumentation"},
    {"Family", "Famille", "Familie"},
    {"Romance", "Romance", "Romantik"},
    {"Crime", "Policier", "Krimi"},
    {"Western", "Western", "Western"},
};
// Cycled through by category number, so even small catalogs mix languages.
constexpr std::string_view kFilmPrefixes[] = {"EN", "FR", "DE", "EN", "ES", "IT", "EN", "4K", "TR", "AR", "MULTI"};

// Entries must be ASCII with a capital first letter: plotText lowers them byte by byte, and titles
// use them as they stand.
constexpr std::string_view kAdjectives[] = {"Silent",   "Last",     "Broken",  "Hidden", "Golden",  "Crimson", "Lost",
                                            "Wild",     "Frozen",   "Distant", "Secret", "Burning", "Endless", "Fallen",
                                            "Midnight", "Electric", "Quiet",   "Savage", "Bright",  "Iron"};
// Each entry has to start with an ASCII capital, since plotText lowers the first byte by plain
// arithmetic without checking it.
constexpr std::string_view kNouns[] = {"Harbor",   "Kingdom", "Road",  "Promise", "Shadow",  "Garden",   "Signal",
                                       "Mountain", "River",   "Storm", "Empire",  "Witness", "Frontier", "Island",
                                       "Machine",  "Letter",  "Heart", "Circle",  "Winter",  "Station"};
constexpr std::string_view kFrenchTitles[] = {"La Dernière Nuit", "Le Grand Départ", "Les Étoiles du Nord",
                                              "Un Été à Marseille", "La Fête des Pères"};
constexpr std::string_view kGermanTitles[] = {"Der Lange Weg", "Die Stille Straße", "Das Große Glück",
                                              "Grüße aus München", "Über den Wolken"};
constexpr std::string_view kSpanishTitles[] = {"El Último Verano", "La Casa del Mar", "Niños del Sol",
                                               "Corazón de León"};
constexpr std::string_view kRoles[] = {"detective",  "teacher", "pilot",     "young chef", "retired boxer",
                                       "journalist", "family",  "scientist", "smuggler",   "nurse"};
constexpr std::string_view kGoals[] = {"find the truth",   "win back a lost friend", "save the town",
                                       "cross the border", "solve an old crime",     "survive one last winter",
                                       "keep a promise",   "open a café in Montréal"};
constexpr std::string_view kFirstNames[] = {"Anna", "James", "Léa",  "Jonas", "Sofía", "Marco",
                                            "Yuki", "Amir",  "Olga", "Chris", "Zoë",   "Mateus"};
constexpr std::string_view kLastNames[] = {"Carter", "Dubois", "Müller", "García",    "Rossi",   "Tanaka",
                                           "Haddad", "Nowak",  "Silva",  "Lindqvist", "O'Brien", "Kováč"};
constexpr std::string_view kSeriesGenres[] = {"Drama", "Crime", "Comedy",   "Sci-Fi", "Documentary",
                                              "Kids",  "Anime", "Thriller", "Reality"};

// Gives one category per `per` items, rounded down and held within low and high. 60 channels at 25
// per category give 2, raised to 3; 20000 would give 800, cut to 400. Callers handle zero items
// themselves, as the lower bound would otherwise still create categories.
int clampCount(int items, int per, int low, int high)
{
    return std::clamp(items / per, low, high);
}

// Keeps ASCII letters and digits, lowered, and drops every other byte, including all bytes of a
// UTF-8 multi-byte letter. "Télé Lumière News" becomes "tllumirenews", and text with no ASCII
// letters or digits becomes empty.
std::string slug(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

std::string personName(Rng &rng)
{
    std::string out(rng.pick(kFirstNames));
    out.push_back(' ');
    out.append(rng.pick(kLastNames));
    return out;
}

std::string plotText(Rng &rng)
{
    std::string out = "A ";
    out.append(rng.pick(kAdjectives));
    // Lowers the adjective just appended but leaves the opening article alone, which is why the
    // first character is compared by address: "A Silent" becomes "A silent".
    for (auto &c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' && &c != &out[0] ? c - 'A' + 'a' : c);
    out.push_back(' ');
    out.append(rng.pick(kRoles));
    out.append(" must ");
    out.append(rng.pick(kGoals));
    out.append(" before the ");
    std::string noun(rng.pick(kNouns));
    noun[0] = static_cast<char>(noun[0] - 'A' + 'a');
    out.append(noun);
    out.append(" gives way.");
    return out;
}

std::string englishTitle(Rng &rng)
{
    switch (rng.below(4)) {
    case 0:
        return "The " + std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns));
    case 1:
        return "The " + std::string(rng.pick(kNouns)) + " of " + std::string(rng.pick(kNouns));
    case 2:
        return std::string(rng.pick(kNouns)) + ", " + std::string(rng.pick(kNouns)); // comma on purpose
    default:
        return std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns));
    }
}

// Works in whole tenths from 30 to 90, so the text runs from "3.0" to "9.0" with exactly one
// decimal and no floating-point formatting. A draw of 44 gives 74 tenths, written "7.4".
std::string ratingText(Rng &rng)
{
    const auto tenths = 30 + rng.below(61);
    std::string out;
    appendInt(out, tenths / 10);
    out.push_back('.');
    appendInt(out, tenths % 10);
    return out;
}

// Fills live categories with ids from 1, then channels with ids from 1. It expects both lists to
// be empty, since ids and duplicateOf come from the loop counters. Within one item the order of
// draws matters: an added draw shifts the values of the ones after it.
void makeLive(GeneratedCatalog &cat, const CatalogSpec &spec)
{
    const auto &cs = countries();
    const int catCount = spec.live > 0 ? clampCount(spec.live, 25, 3, 400) : 0;
    // Remembers what each category stands for, at the same position as in liveCategories, so a
    // channel can take its country and genre from the group it lands in.
    struct Slot {
        int country;
        int genre;
    };
    std::vector<Slot> slots;
    for (int k = 0; k < catCount; ++k) {
        Rng rng(spec.seed, LiveCat, static_cast<std::uint64_t>(k));
        // The first categories cover the big countries so small catalogs still look varied.
        const int country =
            k < static_cast<int>(cs.size()) ? k : static_cast<int>(rng.below(static_cast<std::uint32_t>(cs.size())));
        const int genre = static_cast<int>(rng.below(std::size(kLiveGenres)));
        slots.push_back({country, genre});
        CategoryEntry entry;
        entry.id = k + 1;
        entry.name =
            std::string(cs[static_cast<std::size_t>(country)].prefix) + " | " + std::string(kLiveGenres[genre].group);
        // Numbers appear from the third round of the country table on. With 21 countries, category
        // 42 gets " 2" and category 63 gets " 3"; the first 42 have no number.
        if (k >= static_cast<int>(cs.size()) * 2)
            entry.name += " " + std::to_string(k / static_cast<int>(cs.size()));
        cat.liveCategories.push_back(std::move(entry));
    }
    // Only the title changes. The slot behind it keeps its country and genre, so channels in this
    // group are made like the others. With no live channels there is no category to rename.
    if (spec.adult && !cat.liveCategories.empty())
        cat.liveCategories.back().name = "XXX | Adult";
    cat.channels.reserve(static_cast<std::size_t>(spec.live));
    for (int i = 0; i < spec.live; ++i) {
        Rng rng(spec.seed, Live, static_cast<std::uint64_t>(i));
        Channel ch;
        ch.id = i + 1;
        const int slotIndex = static_cast<int>(rng.below(static_cast<std::uint32_t>(catCount)));
        const Slot slot = slots[static_cast<std::size_t>(slotIndex)];
        ch.categoryId = slotIndex + 1;
        // The first channel has nothing before it to repeat, so the index is tested before the
        // draw.
        if (i > 0 && rng.percent(5)) {
            // The same channel listed again in another group: same name, guide id and logo.
            const auto of = static_cast<int>(rng.below(static_cast<std::uint32_t>(i)));
            // The source may itself be a repeat, so duplicateOf can form a chain. Each link points
            // to a smaller index, so following it ends at a channel with -1. The country and genre
            // stay those of the source, even when the new group stands for another country.
            const Channel &orig = cat.channels[static_cast<std::size_t>(of)];
            ch.name = orig.name;
            ch.epgId = orig.epgId;
            ch.epgNull = orig.epgNull;
            ch.country = orig.country;
            ch.genre = orig.genre;
            ch.logo = orig.logo;
            ch.archiveDays = orig.archiveDays;
            ch.duplicateOf = of;
            // A repeat in the same group would not be a second listing, so it moves to the next
            // one, wrapping at the end. With 3 categories, id 1 becomes 2 and id 3 becomes 1.
            if (catCount > 1 && ch.categoryId == orig.categoryId)
                ch.categoryId = ch.categoryId % catCount + 1;
            cat.channels.push_back(std::move(ch));
            continue;
        }
        const Country &country = cs[static_cast<std::size_t>(slot.country)];
        const Genre &genre = kLiveGenres[slot.genre];
        const auto &names = brands(country.language);
        const std::string_view brand = names[rng.below(static_cast<std::uint32_t>(names.size()))];
        ch.country = slot.country;
        ch.genre = genre.id;
        // The core is brand, genre word and an optional number from 2 to 4. The guide id is made
        // from it alone, so "UK: Atlas News HD" and "UK - Atlas News SD" share one id.
        std::string core(brand);
        core.push_back(' ');
        core.append(genre.word);
        if (rng.percent(30)) {
            core.push_back(' ');
            appendInt(core, 2 + rng.below(3));
        }
        // Of the 100 possible draws, 45 give HD, 25 FHD, 15 SD, 5 4K and the last 10 no mark at
        // all.
        const auto q = rng.below(100);
        const std::string_view quality = q < 45 ? " HD" : q < 70 ? " FHD" : q < 85 ? " SD" : q < 90 ? " 4K" : "";
        switch (rng.below(10)) {
        case 0:
            ch.name = "|" + std::string(country.prefix) + "| " + core + std::string(quality);
            break;
        case 1:
            ch.name = std::string(country.prefix) + " - " + core + std::string(quality);
            break;
        default:
            ch.name = std::string(country.prefix) + ": " + core + std::string(quality);
            break;
        }
        // 90 of 100 draws get a guide id, 5 are marked null, and the last 5 keep an empty id
        // without the null mark, so both ways of having no guide occur.
        const auto e = rng.below(100);
        if (e < 90) {
            ch.epgId = slug(core);
            // Names in other scripts can lose everything but a digit: "Ελληνική 1" slugs to "1",
            // which other stations would share. A hash of the full core, cut to at most five
            // digits, goes in front, giving "ch", the hash, "1" and then ".gr".
            if (ch.epgId.empty() || ch.epgId.find_first_not_of("0123456789") == std::string::npos)
                ch.epgId = "ch" + std::to_string(hashText(core) % 100000) + ch.epgId;
            ch.epgId += ".";
            ch.epgId += slug(country.prefix);
        } else if (e < 95) {
            ch.epgNull = true;
        }
        const auto l = rng.below(100);
        ch.logo = l < 85 ? 0 : l < 95 ? 1 : 2;
        // One channel in five or so has catch-up of 1 to 7 days, and about half of those have it
        // written as text.
        if (rng.percent(20)) {
            ch.archiveDays = 1 + static_cast<int>(rng.below(7));
            ch.archiveAsText = rng.percent(50);
        }
        if (rng.percent(3))
            ch.userAgent = std::string(rng.pick(kUserAgents));
        cat.channels.push_back(std::move(ch));
    }
}

void makeFilms(GeneratedCatalog &cat, const CatalogSpec &spec)
{
    const int catCount = spec.movies > 0 ? clampCount(spec.movies, 400, 3, 120) : 0;
    // Both lists run parallel to filmCategories and hold views into the constant tables, so the
    // genre stored in a film stays valid after this function returns.
    std::vector<std::string_view> catGenre;
    std::vector<std::string_view> catPrefix;
    for (int k = 0; k < catCount; ++k) {
        // There are 12 genres and 11 prefixes, so the pairing shifts by one each round: category 0
        // is "EN | Action" and category 12 is "FR | Action".
        const FilmGenre &g = kFilmGenres[static_cast<std::size_t>(k) % std::size(kFilmGenres)];
        const std::string_view prefix = kFilmPrefixes[static_cast<std::size_t>(k) % std::size(kFilmPrefixes)];
        std::string_view shown = g.name;
        if (prefix == "FR")
            shown = g.fr;
        else if (prefix == "DE")
            shown = g.de;
        CategoryEntry entry;
        entry.id = 1000 + k + 1;
        entry.name = std::string(prefix) + " | " + std::string(shown);
        // EN fills several prefix slots, so a prefix and genre can meet again: category 36 is EN
        // with Action, like category 0. The number makes it "EN | Action 36".
        if (k >= 2 * static_cast<int>(std::size(kFilmGenres)))
            entry.name += " " + std::to_string(k);
        cat.filmCategories.push_back(std::move(entry));
        catGenre.push_back(g.name);
        catPrefix.push_back(prefix);
    }
    const int firstId = spec.live + 1;
    cat.films.reserve(static_cast<std::size_t>(spec.movies));
    for (int i = 0; i < spec.movies; ++i) {
        Rng rng(spec.seed, FilmItem, static_cast<std::uint64_t>(i));
        Film f;
        f.id = firstId + i;
        const auto c = rng.below(static_cast<std::uint32_t>(catCount));
        f.categoryId = 1000 + static_cast<int>(c) + 1;
        f.genre = catGenre[c];
        const std::string_view prefix = catPrefix[c];
        // Years run from 1950 to 2025. The year is stored even when the name leaves it out.
        f.year = 1950 + static_cast<int>(rng.below(76));
        std::string title;
        if (prefix == "FR")
            title = rng.pick(kFrenchTitles);
        else if (prefix == "DE")
            title = rng.pick(kGermanTitles);
        else if (prefix == "ES")
            title = rng.pick(kSpanishTitles);
        else
            title = englishTitle(rng);
        if (rng.percent(10)) {
            title.push_back(' ');
            appendInt(title, 2 + rng.below(3));
        }
        std::string name;
        if (rng.percent(20))
            name = std::string(prefix) + " - ";
        name += title;
        if (rng.percent(85))
            name += " (" + std::to_string(f.year) + ")";
        // Films in a 4K category always carry the mark, others in about 5 of 100 cases, in either
        // of two spellings.
        if (prefix == "4K" || rng.percent(5))
            name += rng.percent(50) ? " [4K]" : " 4K";
        f.name = std::move(name);
        const auto r = rng.below(100);
        if (r < 80)
            f.rating = ratingText(rng);
        else if (r < 90)
            f.rating = "0";
        // Uses the same draw as the rating, and below 10 always lies within the range that gets a
        // real rating. The "0" and empty ratings are therefore never flagged as numbers.
        f.ratingAsNumber = r < 10;
        // 60 draws give mp4, 30 mkv, 5 avi, and the last 5 leave the extension empty.
        const auto x = rng.below(100);
        f.extension = x < 60 ? "mp4" : x < 90 ? "mkv" : x < 95 ? "avi" : "";
        f.poster = rng.percent(90);
        f.plot = plotText(rng);
        f.minutes = 80 + static_cast<int>(rng.below(70));
        cat.films.push_back(std::move(f));
    }
    // The extra copies go into category 1001 and take its genre, so they need at least one film
    // category. With no generated films the flag has no effect.
    if (!spec.showcase || catCount == 0)
        return;
    for (const std::string_view name :
         {std::string_view("The Long Road (2019)"), std::string_view("The Long Road (2019) 1080p"),
          std::string_view("The Long Road (2019) [4K]")}) {
        Film f;
        // Taken from the current size, so the id keeps matching the position that film() computes.
        f.id = firstId + static_cast<int>(cat.films.size());
        f.categoryId = 1001;
        f.genre = catGenre[0];
        f.year = 2019;
        f.name = std::string(name);
        f.rating = "7.4";
        f.extension = "mp4";
        f.plot = "Two brothers cross a continent.";
        f.minutes = 128;
        cat.films.push_back(std::move(f));
    }
}

// Fills series categories with ids from 2001 and shows with ids from 1. Show ids form their own
// sequence, so they overlap with channel ids and have to be looked up through show().
void makeSeries(GeneratedCatalog &cat, const CatalogSpec &spec)
{
    const int catCount = spec.series > 0 ? clampCount(spec.series, 150, 3, 60) : 0;
    for (int k = 0; k < catCount; ++k) {
        Rng rng(spec.seed, SeriesCat, static_cast<std::uint64_t>(k));
        const std::string_view g = kSeriesGenres[static_cast<std::size_t>(k) % std::size(kSeriesGenres)];
        CategoryEntry entry;
        entry.id = 2000 + k + 1;
        // The first nine categories use each genre once, as in "Drama Series". Later ones repeat
        // the genres under a French or German label and add their index, for example "FR | Séries
        // Drama 9".
        if (k < static_cast<int>(std::size(kSeriesGenres)))
            entry.name = std::string(g) + " Series";
        else
            entry.name = std::string(rng.percent(50) ? "FR | Séries " : "DE | Serien ") + std::string(g) + " "
                + std::to_string(k);
        cat.seriesCategories.push_back(std::move(entry));
    }
    cat.shows.reserve(static_cast<std::size_t>(spec.series));
    for (int i = 0; i < spec.series; ++i) {
        Rng rng(spec.seed, SeriesItem, static_cast<std::uint64_t>(i));
        Show s;
        s.id = i + 1;
        const auto c = rng.below(static_cast<std::uint32_t>(catCount));
        s.categoryId = 2000 + static_cast<int>(c) + 1;
        // Repeats the modulo used for the category title, so a show's genre agrees with its group.
        // The two must change together.
        s.genre = kSeriesGenres[c % std::size(kSeriesGenres)];
        s.year = 1990 + static_cast<int>(rng.below(36));
        s.name = rng.percent(50) ? "The " + std::string(rng.pick(kNouns)) + "s"
                                 : std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns));
        if (rng.percent(40))
            s.name += " (" + std::to_string(s.year) + ")";
        if (rng.percent(85))
            s.rating = ratingText(rng);
        s.plot = plotText(rng);
        // The replacement comes after plotText has made its draws, so cast, director and the later
        // fields of this show are the same with or without a custom plot.
        if (i == 0 && !spec.firstSeriesPlot.empty())
            s.plot = spec.firstSeriesPlot;
        s.cast = personName(rng) + ", " + personName(rng) + ", " + personName(rng);
        s.director = personName(rng);
        s.seasons = 1 + static_cast<int>(rng.below(5));
        s.episodeMinutes = rng.percent(50) ? 45 : 25;
        s.cover = rng.percent(92);
        cat.shows.push_back(std::move(s));
    }
}

// Finds an item by position, which requires that items[n] has the id first + n. The subtraction is
// done in 64 bits so that extreme ids cannot overflow, and ids outside the list give null. The
// pointer refers into the vector and is valid only until that vector changes or goes away.
template<typename T>
const T *byId(const std::vector<T> &items, int first, int id)
{
    const auto index = static_cast<std::int64_t>(id) - first;
    if (index < 0 || index >= static_cast<std::int64_t>(items.size()))
        return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

// Appends fixed anime entries and draws no random numbers, so everything generated earlier stays
// the same. Zero or negative counts add nothing, and series groups stop at the five names
// available.
void addAnime(GeneratedCatalog &cat, const CatalogSpec &spec)
{
    static constexpr std::string_view kGroups[] = {"Anime Series", "Shonen", "Donghua", "Seinen", "Isekai"};
    static constexpr std::string_view kShows[] = {"Blade of Spring", "Moon Academy", "Paper Dragons",
                                                  "Star Courier",    "Tide Hunters", "Lantern Road"};
    const int groups = std::clamp(spec.animeSeries, 0, static_cast<int>(std::size(kGroups)));
    for (int g = 0; g < groups; ++g) {
        // Read before the push, so the id is one past the existing categories: with 3 generated
        // ones the new id is 2004.
        const int categoryId = 2000 + static_cast<int>(cat.seriesCategories.size()) + 1;
        cat.seriesCategories.push_back({categoryId, std::string(kGroups[g])});
        for (int k = 0; k < 3; ++k) {
            Show s;
            s.id = static_cast<int>(cat.shows.size()) + 1;
            s.categoryId = categoryId;
            s.genre = "Anime";
            s.year = 2010 + g * 3 + k;
            // Two groups use up the six titles and the third starts over. The group number added
            // from the second group on keeps them apart: "Blade of Spring" returns as "Blade of
            // Spring 3".
            s.name = std::string(kShows[static_cast<std::size_t>(g * 3 + k) % std::size(kShows)]);
            if (g > 0)
                s.name += " " + std::to_string(g + 1);
            s.rating = "8.1";
            s.plot = "A young courier crosses a world of spirits.";
            s.cast = "Yuki Tanaka, Léa Dubois";
            s.director = "Amir Haddad";
            s.seasons = 2;
            s.episodeMinutes = 25;
            cat.shows.push_back(std::move(s));
        }
    }
    if (spec.animeFilms > 0) {
        const int categoryId = 1000 + static_cast<int>(cat.filmCategories.size()) + 1;
        cat.filmCategories.push_back({categoryId, "Anime Movies"});
        for (int i = 0; i < spec.animeFilms; ++i) {
            Film f;
            // Has to follow the same formula as film(), with spec.live + 1 as the id of the first
            // film, or the lookup returns the wrong entry.
            f.id = spec.live + 1 + static_cast<int>(cat.films.size());
            f.categoryId = categoryId;
            f.genre = "Animation";
            f.year = 2001 + i;
            f.name = "Spirit Garden " + std::to_string(i + 1) + " (" + std::to_string(f.year) + ")";
            f.rating = "7.9";
            f.extension = "mp4";
            f.plot = "A girl finds a garden between two worlds.";
            f.minutes = 95;
            cat.films.push_back(std::move(f));
        }
    }
    if (spec.animeChannels > 0) {
        const int categoryId = static_cast<int>(cat.liveCategories.size()) + 1;
        cat.liveCategories.push_back({categoryId, "Anime"});
        for (int i = 0; i < spec.animeChannels; ++i) {
            Channel ch;
            ch.id = static_cast<int>(cat.channels.size()) + 1;
            ch.name = "JP: Toon Wave " + std::to_string(i + 1) + " HD";
            ch.categoryId = categoryId;
            // Has the form makeLive would build: the slug of "Toon Wave 1" followed by the lowered
            // country prefix.
            ch.epgId = "toonwave" + std::to_string(i + 1) + ".jp";
            // A position in countries(), so it has to be changed if rows are inserted before Japan
            // or reordered.
            ch.country = 17; // Japan
            ch.genre = "kids";
            cat.channels.push_back(std::move(ch));
        }
    }
}

} // namespace

const std::vector<Country> &countries()
{
    // Row order is part of the output. The first live categories take the countries in this order,
    // and Channel::country stores the row index. Adding a row also changes the range of the random
    // country draw.
    static const std::vector<Country> table = {
        {"GB", "United Kingdom", "eng", "UK"}, {"US", "United States", "eng", "US"},
        {"FR", "France", "fra", "FR"},         {"DE", "Germany", "deu", "DE"},
        {"ES", "Spain", "spa", "ES"},          {"IT", "Italy", "ita", "IT"},
        {"CA", "Canada", "eng", "CA"},         {"AU", "Australia", "eng", "AU"},
        {"PT", "Portugal", "por", "PT"},       {"BR", "Brazil", "por", "BR"},
        {"MX", "Mexico", "spa", "MX"},         {"NL", "Netherlands", "nld", "NL"},
        {"PL", "Poland", "pol", "PL"},         {"TR", "Turkey", "tur", "TR"},
        {"GR", "Greece", "ell", "GR"},         {"UA", "Ukraine", "ukr", "UA"},
        {"IN", "India", "hin", "IN"},          {"JP", "Japan", "jpn", "JP"},
        {"SE", "Sweden", "swe", "SE"},         {"AE", "United Arab Emirates", "ara", "AR"},
        {"CZ", "Czechia", "ces", "CZ"},
    };
    return table;
}

const Channel *GeneratedCatalog::channel(int streamId) const
{
    return byId(channels, 1, streamId);
}

// Films are numbered after the generated channels: with 60 of them, id 61 is films[0]. This relies
// on the clamped spec stored in the catalog, so changing its live count afterwards breaks the
// lookup.
const Film *GeneratedCatalog::film(int streamId) const
{
    return byId(films, spec.live + 1, streamId);
}

const Show *GeneratedCatalog::show(int seriesId) const
{
    return byId(shows, 1, seriesId);
}

GeneratedCatalog generateCatalog(const CatalogSpec &spec)
{
    GeneratedCatalog cat;
    // The stored copy is the one corrected and passed on. A negative count would turn into a huge
    // size in the reserve calls and would shift the first film id that film() derives from
    // spec.live. The anime counts stay as given, because addAnime checks them itself.
    cat.spec = spec;
    cat.spec.live = std::max(0, spec.live);
    cat.spec.movies = std::max(0, spec.movies);
    cat.spec.series = std::max(0, spec.series);
    makeLive(cat, cat.spec);
    makeFilms(cat, cat.spec);
    makeSeries(cat, cat.spec);
    addAnime(cat, cat.spec);
    return cat;
}

} // namespace brintle::testprovider
