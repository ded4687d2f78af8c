/*
 * Builds a synthetic catalog of live channels, films and series, sized by the given shape. One
 * seeded generator is passed by reference through the helpers, so each value depends on how many
 * draws came before it: adding, dropping or moving a draw changes everything generated afterwards.
 * Categories are made before the items that refer to them, and a category's id is its position in
 * its list, counted from 1 and kept as text. The finished lists are moved into makeCatalog().
 */
#include "catalog_generator.h"

#include <QSet>
#include <QStringList>

#include <array>

namespace brintle::fixtures {

namespace {

// splitmix64: small, fast and the same on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // The state just steps by a fixed odd constant, and the mixing works on a copy. Unsigned
    // arithmetic wraps, so the state passes through all 2^64 values before it repeats, whatever
    // the seed.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1. The bound must be positive: zero would divide by zero.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    // Works in millionths: a share of 0.05 is true for remainders 0 to 49,999. One draw is used
    // whether the answer is true or false.
    bool chance(double share) { return static_cast<double>(next() % 1'000'000) < share * 1'000'000; }
    template <typename List>
    const auto &pick(const List &list)
    {
        // Returns a reference into the list, which must not be empty. If the list is a temporary,
        // the reference is good only until the end of the calling expression.
        return list[static_cast<std::size_t>(below(static_cast<int>(std::size(list))))];
    }

private:
    std::uint64_t m_state;
};

// The position of a country here is also used to compute category ids, so the category loop and
// the id formulas in generateCatalog() must both follow this order.
const std::array kCountries = {"UK", "US", "DE", "FR", "ES", "IT", "PT", "NL", "PL", "TR",
                               "AR", "BR", "CA", "MX", "SE", "NO", "DK", "GR", "RO", "IN"};
const std::array kBrands = {"Sky",      "BBC",     "ITV",       "Fox",     "ESPN",      "Eurosport", "Discovery",
                            "National", "History", "Channel",   "Canal",   "Rai",       "Tele",      "Star",
                            "Premier",  "Nova",    "Prime",     "Viasat",  "Digi",      "Movistar",  "Sport",
                            "Cinema",   "Film",    "Zee",       "Euro",    "Arena",     "Pro",       "Max",
                            "Planet",   "Global",  "Crime",     "Comedy",  "Music",     "Nick",      "Cartoon",
                            "Disney",   "Animal",  "Science",   "Travel",  "Food"};
const std::array kGenres = {"Sports", "News",   "Movies", "Action", "Drama", "Comedy", "Kids",  "Music",
                            "Nature", "Docs",   "Life",   "One",    "Two",   "Gold",   "Plus",  "Extra",
                            "World",  "Family", "Arena",  "Select", "Xtra",  "Premium", "Classic", "Central",
                            "Events", "Racing", "Golf",   "Tennis", "Football", "Cinema"};
// Repeating an entry raises its odds: " HD" fills two of the ten places and so turns up twice as
// often as " FHD". The leading space is part of the tag because it is appended straight to the
// channel name.
const std::array kQualities = {"", "", "", " HD", " HD", " FHD", " SD", " 4K", " HEVC", " 720p"};
const std::array kLiveGroups = {"Sports", "News", "Entertainment", "Movies", "Documentary", "Music", "Kids", "Regional"};

const std::array kAdjectives = {
    "Silent",  "Dark",     "Last",     "Lost",    "Broken",  "Golden",  "Hidden",   "Secret",  "Eternal", "Wild",
    "Frozen",  "Burning",  "Crimson",  "Distant", "Fallen",  "Hollow",  "Infinite", "Lonely",  "Midnight", "Northern",
    "Perfect", "Quiet",    "Restless", "Savage",  "Shattered", "Sleeping", "Stolen", "Strange", "Sweet",   "Twisted",
    "Velvet",  "Wicked",   "Young",    "Ancient", "Bright",  "Cold",    "Deadly",   "Electric", "Final",  "Grand",
    "Happy",   "Iron",     "Little",   "Mad",     "New",     "Old",     "Pale",     "Red",     "Black",   "White"};
const std::array kNouns = {
    "River",   "Empire",  "Night",   "Garden",   "Kingdom", "Promise", "Shadow",  "Storm",   "Journey", "Island",
    "Mountain", "Ocean",  "City",    "Heart",    "Dream",   "Road",    "Forest",  "Winter",  "Summer",  "Legacy",
    "Mirror",  "Witness", "Stranger", "Soldier", "Hunter",  "Queen",   "King",    "Doctor",  "Office",  "Station",
    "Frontier", "Harbor", "Valley",  "Desert",   "Castle",  "Circus",  "Detective", "Machine", "Planet", "Voyage",
    "Affair",  "Bridge",  "Canyon",  "Danger",   "Escape",  "Fortune", "Galaxy",  "Horizon", "Justice", "Legend",
    "Memory",  "Mission", "Nation",  "Outlaw",   "Paradise", "Rebel",  "Secret",  "Signal",  "Spirit",  "Thunder",
    "Treasure", "Village", "Warrior", "Wolf",    "Angel",   "Assassin", "Blood",  "Cartel",  "Code",    "Crown"};
const std::array kAccented = {"Amélie", "Señor", "Café", "Élan", "Déjà Vu", "Noël", "Año", "Crème", "São Paulo", "Zürich"};
const std::array kFilmGroups = {"Action", "Comedy", "Drama",   "Horror",  "Thriller", "Romance", "Sci-Fi",
                                "Family", "Kids",   "Animation", "Documentary", "Crime", "War",   "Western"};
const std::array kLanguages = {"EN", "DE", "FR", "ES", "IT", "PT", "NL", "PL", "TR", "AR"};

// Decodes UTF-8, not Latin-1, which the accented titles such as "Amélie" need.
QString latin(const char *text)
{
    return QString::fromUtf8(text);
}

// The first draw picks a pattern by weight: 0 to 2 gives "The Silent River", 3 and 4 "River of the
// Empire", 5 and 6 "Silent River", 7 a sequel numbered 2 to 5, 8 an accented word with a noun, and
// 9 an adjective with two nouns. Titles may repeat; items are told apart by id.
QString filmTitle(Random &random)
{
    QString title;
    const int form = random.below(10);
    if (form < 3)
        title = QStringLiteral("The ") + latin(random.pick(kAdjectives)) + QLatin1Char(' ') + latin(random.pick(kNouns));
    else if (form < 5)
        title = latin(random.pick(kNouns)) + QStringLiteral(" of the ") + latin(random.pick(kNouns));
    else if (form < 7)
        title = latin(random.pick(kAdjectives)) + QLatin1Char(' ') + latin(random.pick(kNouns));
    else if (form < 8)
        title = QStringLiteral("The ") + latin(random.pick(kNouns)) + QStringLiteral(": Part ") +
                QString::number(random.below(4) + 2);
    else if (form < 9)
        title = latin(random.pick(kAccented)) + QLatin1Char(' ') + latin(random.pick(kNouns));
    else
        title = latin(random.pick(kAdjectives)) + QLatin1Char(' ') + latin(random.pick(kNouns)) + QLatin1Char(' ') +
                latin(random.pick(kNouns));
    return title;
}

// About one item in five has no rating. The others run from 1.0 to 9.9 in tenths: a draw of 47
// gives 1 + 4.7, written "5.7".
std::optional<QString> ratingText(Random &random)
{
    if (random.chance(0.2))
        return std::nullopt;
    return QString::number(1 + random.below(90) / 10.0, 'f', 1);
}

} // namespace

CatalogPtr generateCatalog(const CatalogShape &shape)
{
    Random random(shape.seed);

    // Live: one category per country and group, plus rooms of premium copies per country.
    CategoryList liveCategories;
    // Each country takes nine ids in a row, eight groups and then its FHD / 4K room: UK has 1 to
    // 9, US 10 to 18. Twenty countries end at 180, so the two categories added after the loop are
    // 181 and 182.
    for (const char *country : kCountries) {
        for (const char *group : kLiveGroups)
            liveCategories.push_back({QString::number(liveCategories.size() + 1), latin(country) + QStringLiteral(" | ") + latin(group)});
        liveCategories.push_back({QString::number(liveCategories.size() + 1), latin(country) + QStringLiteral(" | FHD / 4K")});
    }
    liveCategories.push_back({QString::number(liveCategories.size() + 1), QStringLiteral("XXX Adult")});
    liveCategories.push_back({QString::number(liveCategories.size() + 1), QStringLiteral("Kids Channels")});
    // The 1 stands for the FHD / 4K room, so this must equal the number of categories the loop
    // above adds per country.
    const int groupsPerCountry = static_cast<int>(kLiveGroups.size()) + 1;

    MediaList live;
    live.reserve(static_cast<std::size_t>(shape.live));
    // Names without a quality tag, from which later copies are made.
    std::vector<QString> baseNames;
    QSet<QString> usedBases; // copies come only from the duplicate share, not by chance
    for (int i = 0; i < shape.live; ++i) {
        MediaItem item;
        item.id = QString::number(100'000 + i);
        item.kind = MediaKind::live;
        const int country = random.below(static_cast<int>(kCountries.size()));
        // The first channel has nothing to copy, and the short circuit then skips the draw as
        // well.
        if (!baseNames.empty() && random.chance(shape.duplicateShare)) {
            const QString &base = baseNames[static_cast<std::size_t>(random.below(static_cast<int>(baseNames.size())))];
            item.name = base + latin(random.pick(std::array{" FHD", " 4K", " HD", " HEVC", " Backup"}));
            // Offset 9 is the country's last category: country 2 (DE) gives 2 * 9 + 9 = 27. The
            // country was drawn independently of the copied channel, so a UK channel can land in
            // the German room.
            item.cat = QString::number(country * groupsPerCountry + groupsPerCountry);
        } else {
            const QString stem = latin(random.pick(kBrands)) + QLatin1Char(' ') + latin(random.pick(kGenres));
            QString unique = latin(kCountries[static_cast<std::size_t>(country)]) + QLatin1Char(' ') + stem;
            // A stem already used in this country gets a number: "UK Sky Sports", then "UK Sky
            // Sports 2", then 3.
            for (int number = 2; usedBases.contains(unique); ++number)
                unique = latin(kCountries[static_cast<std::size_t>(country)]) + QLatin1Char(' ') + stem + QLatin1Char(' ') + QString::number(number);
            usedBases.insert(unique);
            // section() cuts the country off again so that a random separator can follow it: "UK
            // Sky Sports 2" becomes "UK: Sky Sports 2". The separator is not part of the
            // uniqueness key, so two channels never differ by it alone.
            const QString base = latin(kCountries[static_cast<std::size_t>(country)]) +
                                 latin(random.pick(std::array{": ", " | ", " - "})) + unique.section(QLatin1Char(' '), 1);
            baseNames.push_back(base);
            item.name = base + latin(random.pick(kQualities));
            // Offsets 1 to 8 leave out the FHD / 4K room, which is filled by copies. About one
            // channel in a hundred is then moved to the last category but one, id 181, so that
            // category must keep its place in the list.
            item.cat = QString::number(country * groupsPerCountry + random.below(groupsPerCountry - 1) + 1);
            if (random.chance(0.01))
                item.cat = QString::number(liveCategories.size() - 1);
        }
        item.url = QStringLiteral("http://127.0.0.1:1/live/u/p/") + item.id + QStringLiteral(".ts");
        if (random.chance(0.7))
            item.poster = QStringLiteral("http://127.0.0.1:1/logo/") + item.id + QStringLiteral(".png");
        // Derived from the full name, quality tag included: "UK: Sky Sports HD" gives
        // "skysportshd.tv".
        if (random.chance(0.6))
            item.epg = item.name.section(QLatin1Char(' '), 1).toLower().remove(QLatin1Char(' ')) + QStringLiteral(".tv");
        live.push_back(makeItem(std::move(item)));
    }

    CategoryList movieCategories;
    CategoryList seriesCategories;
    // Both lists get the same 140 names under the same ids, so an id means something only together
    // with the media kind. The adult category, 141, exists for movies alone.
    for (const char *language : kLanguages) {
        for (const char *group : kFilmGroups) {
            const QString name = latin(language) + QStringLiteral(" | ") + latin(group);
            movieCategories.push_back({QString::number(movieCategories.size() + 1), name});
            seriesCategories.push_back({QString::number(seriesCategories.size() + 1), name});
        }
    }
    movieCategories.push_back({QString::number(movieCategories.size() + 1), QStringLiteral("Adult 18+")});

    auto vod = [&](int count, MediaKind kind, const CategoryList &categories, int idBase) {
        MediaList items;
        items.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            MediaItem item;
            item.id = QString::number(idBase + i);
            item.kind = kind;
            item.name = filmTitle(random);
            // Years run from 1950 to 2025. Series get no year and use no draw for it.
            if (kind == MediaKind::movie)
                item.name += QStringLiteral(" (") + QString::number(1950 + random.below(76)) + QLatin1Char(')');
            item.cat = categories[static_cast<std::size_t>(random.below(static_cast<int>(categories.size())))].id;
            item.rating = ratingText(random);
            item.poster = QStringLiteral("http://127.0.0.1:1/poster/") + item.id + QStringLiteral(".jpg");
            items.push_back(makeItem(std::move(item)));
        }
        return items;
    };
    // Movies are drawn first, so changing their count also changes the series. The id ranges stay
    // apart up to 900,000 live channels and 4,000,000 movies.
    MediaList movies = vod(shape.movies, MediaKind::movie, movieCategories, 1'000'000);
    MediaList series = vod(shape.series, MediaKind::series, seriesCategories, 5'000'000);

    return makeCatalog(std::move(liveCategories), std::move(movieCategories), std::move(seriesCategories),
                       std::move(live), std::move(movies), std::move(series),
                       QStringLiteral("http://127.0.0.1:1/xmltv.php"));
}

} // namespace brintle::fixtures
