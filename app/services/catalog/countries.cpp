/*
 * Works out which country a category or channel name begins with, and uses that to label
 * categories and group live channels. Lookups go through an alias map that points into the static
 * country table, so a country is identified by its address. countryOf tries a short code first,
 * then a spelled-out first segment, then a spelled-out name followed by a space. categoryLabel
 * removes the country it finds this way, and groupByCountry asks about a channel's category before
 * the channel's own name.
 */
#include "services/catalog/countries.h"

#include <QHash>

#include <algorithm>

namespace brintle {

namespace {

// Aliases must be written in lower case, because names are lower-cased before they are compared.
// Longitude comes before latitude.
Country row(const char *code, const char *name, double lon, double lat, std::initializer_list<const char *> aliases)
{
    Country country{QString::fromLatin1(code), QString::fromLatin1(name), lon, lat, {}};
    for (const char *alias : aliases)
        country.aliases.append(QString::fromLatin1(alias));
    return country;
}

const QHash<QString, const Country *> &byAlias()
{
    static const QHash<QString, const Country *> map = [] {
        QHash<QString, const Country *> built;
        // The map keeps addresses of table rows, which stay valid because the table is static and
        // const. An alias listed in two rows would belong to the later one.
        for (const Country &country : countries())
            for (const QString &alias : country.aliases)
                built.insert(alias, &country);
        return built;
    }();
    return map;
}

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u'|':
    case u':':
    case u'/':
    case u'-':
    case u'[':
    case u']':
    case u'(':
    case u')':
        return true;
    default:
        return false;
    }
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiBlank(text[begin]))
        ++begin;
    while (end > begin && isAsciiBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The text split at separator characters with the blanks around them; parts may be empty.
std::vector<QStringView> segments(QStringView text)
{
    // The parts are views into text, which has to outlive them. "[FR] News" gives "", "FR" and
    // "News"; the leading empty part comes from the opening bracket.
    std::vector<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            parts.push_back(trimBlanks(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(trimBlanks(text.mid(start)));
    return parts;
}

qsizetype letterRun(QStringView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && isAsciiLetter(text[end]))
        ++end;
    return end - from;
}

// The code at the start as a country: a bracketed code first, else a prefixed one.
std::optional<LeadingCode> countryCodeAtStart(QStringView text)
{
    // prefixCode covers the looser forms, such as "UK: Sports", "|FR| News" or "[ FR ]".
    if (auto match = bracketCode(text))
        return match;
    return prefixCode(text, true);
}

} // namespace

const std::vector<Country> &countries()
{
    // Built once, on the first call. The order matters to countryOf, whose last step returns the
    // first row that fits.
    static const std::vector<Country> table = {
        row("US", "United States", -98, 39, {"us", "usa", "united states", "america"}),
        row("CA", "Canada", -100, 57, {"ca", "can", "canada"}),
        row("MX", "Mexico", -102, 23, {"mx", "mex", "mexico"}),
        row("BR", "Brazil", -52, -10, {"br", "bra", "brazil", "brasil"}),
        row("AR", "Argentina", -64, -34, {"ar", "arg", "argentina"}),
        row("CL", "Chile", -71, -33, {"cl", "chl", "chile"}),
        row("CO", "Colombia", -74, 4, {"co", "col", "colombia"}),
        row("PE", "Peru", -76, -10, {"pe", "per", "peru"}),
        row("VE", "Venezuela", -66, 8, {"ve", "ven", "venezuela"}),
        row("GB", "United Kingdom", -2, 54, {"gb", "uk", "gbr", "united kingdom", "britain", "england"}),
        row("IE", "Ireland", -8, 53, {"ie", "irl", "ireland"}),
        row("FR", "France", 2, 46, {"fr", "fra", "france"}),
        row("ES", "Spain", -4, 40, {"es", "esp", "spain", "espana"}),
        row("PT", "Portugal", -8, 39.5, {"pt", "prt", "portugal"}),
        row("DE", "Germany", 10, 51, {"de", "ger", "deu", "germany", "deutschland"}),
        row("IT", "Italy", 12, 42, {"it", "ita", "italy", "italia"}),
        row("NL", "Netherlands", 5, 52, {"nl", "nld", "netherlands", "holland"}),
        row("BE", "Belgium", 4.5, 50.5, {"be", "bel", "belgium"}),
        row("CH", "Switzerland", 8, 47, {"ch", "che", "switzerland"}),
        row("AT", "Austria", 14, 47.5, {"at", "aut", "austria"}),
        row("SE", "Sweden", 16, 62, {"se", "swe", "sweden"}),
        row("NO", "Norway", 9, 61, {"no", "nor", "norway"}),
        row("DK", "Denmark", 10, 56, {"dk", "dnk", "denmark"}),
        row("FI", "Finland", 26, 63, {"fi", "fin", "finland"}),
        row("PL", "Poland", 19, 52, {"pl", "pol", "poland"}),
        row("CZ", "Czechia", 15.5, 49.8, {"cz", "cze", "czechia", "czech republic"}),
        row("GR", "Greece", 22, 39, {"gr", "grc", "greece"}),
        row("RO", "Romania", 25, 46, {"ro", "rou", "romania"}),
        row("HU", "Hungary", 19, 47, {"hu", "hun", "hungary"}),
        row("UA", "Ukraine", 31, 49, {"ua", "ukr", "ukraine"}),
        row("RU", "Russia", 60, 60, {"ru", "rus", "russia"}),
        row("TR", "Turkey", 35, 39, {"tr", "tur", "turkey", "turkiye"}),
        row("IL", "Israel", 35, 31, {"il", "isr", "israel"}),
        row("SA", "Saudi Arabia", 45, 24, {"sa", "sau", "saudi arabia"}),
        row("AE", "United Arab Emirates", 54, 24, {"ae", "uae", "are", "united arab emirates"}),
        row("EG", "Egypt", 30, 27, {"eg", "egy", "egypt"}),
        row("MA", "Morocco", -7, 32, {"ma", "mar", "morocco"}),
        row("NG", "Nigeria", 8, 9, {"ng", "nga", "nigeria"}),
        row("ZA", "South Africa", 25, -29, {"za", "zaf", "south africa"}),
        row("KE", "Kenya", 38, 0, {"ke", "ken", "kenya"}),
        row("IN", "India", 78, 22, {"in", "ind", "india"}),
        row("PK", "Pakistan", 70, 30, {"pk", "pak", "pakistan"}),
        row("BD", "Bangladesh", 90, 24, {"bd", "bgd", "bangladesh"}),
        row("CN", "China", 104, 35, {"cn", "chn", "china"}),
        row("JP", "Japan", 138, 36, {"jp", "jpn", "japan"}),
        row("KR", "South Korea", 128, 36, {"kr", "kor", "south korea", "korea"}),
        row("TH", "Thailand", 101, 15, {"th", "tha", "thailand"}),
        row("VN", "Vietnam", 106, 16, {"vn", "vnm", "vietnam"}),
        row("PH", "Philippines", 122, 13, {"ph", "phl", "philippines"}),
        row("ID", "Indonesia", 114, -2, {"id", "idn", "indonesia"}),
        row("MY", "Malaysia", 102, 4, {"my", "mys", "malaysia"}),
        row("AU", "Australia", 134, -25, {"au", "aus", "australia"}),
        row("NZ", "New Zealand", 172, -41, {"nz", "nzl", "new zealand"}),
    };
    return table;
}

const Country *countryByAlias(const QString &alias)
{
    return byAlias().value(alias, nullptr);
}

// Reads two or three letters directly inside brackets; "[FR] News" gives "FR" with the end at 4,
// just past the bracket. Whether the letters mean a country is left to the caller, so "[HD]" is a
// code here as well.
std::optional<LeadingCode> bracketCode(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isAsciiBlank(text[i]))
        ++i;
    if (i >= text.size() || (text[i] != u'[' && text[i] != u'('))
        return std::nullopt;
    ++i;
    const qsizetype letters = letterRun(text, i);
    const qsizetype close = i + letters;
    // The two brackets need not be of the same kind.
    if (letters < 2 || letters > 3 || close >= text.size() || (text[close] != u']' && text[close] != u')'))
        return std::nullopt;
    return LeadingCode{text.mid(i, letters), close + 1};
}

// Reads two or three letters that a separator must follow, with blanks allowed between. In "UK:
// Sports" the end is 3, or 4 when trailing blanks are skipped.
std::optional<LeadingCode> prefixCode(QStringView text, bool skipTrailingBlanks)
{
    qsizetype i = 0;
    while (i < text.size() && (isAsciiBlank(text[i]) || text[i] == u'[' || text[i] == u'(' || text[i] == u'|'))
        ++i;
    const qsizetype letters = letterRun(text, i);
    // The whole run of letters counts, so a longer word such as "Asia:" is rejected instead of
    // being cut to three letters.
    if (letters < 2 || letters > 3)
        return std::nullopt;
    qsizetype j = i + letters;
    while (j < text.size() && isAsciiBlank(text[j]))
        ++j;
    // A code with nothing after it is refused, so plain "US" is no prefix code.
    if (j >= text.size())
        return std::nullopt;
    switch (text[j].unicode()) {
    case u']':
    case u')':
    case u'|':
    case u':':
    case u'/':
    case u'-':
        break;
    default:
        return std::nullopt;
    }
    ++j;
    if (skipTrailingBlanks)
        while (j < text.size() && isAsciiBlank(text[j]))
            ++j;
    return LeadingCode{text.mid(i, letters), j};
}

const Country *countryOf(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    // Letters that are no alias, like the "VIP" in "VIP: Movies", do not end the search; the later
    // steps still run.
    if (const auto code = countryCodeAtStart(trimmed))
        if (const Country *country = countryByAlias(code->letters.toString().toLower()))
            return country;

    // Only the first part that is not empty is looked at, then the break leaves the loop. "Germany
    // | Sport" is found here, since seven letters are too many for a code.
    for (QStringView part : segments(trimmed)) {
        if (part.isEmpty())
            continue;
        // Shorter parts are skipped because codes such as "no", "in" and "it" are also everyday
        // words.
        if (part.size() >= 4)
            if (const Country *country = countryByAlias(part.toString().toLower()))
                return country;
        break;
    }

    // Catches names without a separator: "France Sport" starts with "france" and has a space at
    // index 6. The required space keeps "Francetv" out, and the size test keeps that index inside
    // the text.
    const QString lower = trimmed.toString().toLower();
    for (const Country &country : countries())
        for (const QString &alias : country.aliases)
            if (alias.size() > 3 && lower.size() > alias.size() && lower.startsWith(alias)
                && lower[alias.size()] == u' ')
                return &country;
    return nullptr;
}

QString categoryLabel(QStringView name)
{
    const QStringView s = name.trimmed();
    const QString general = QStringLiteral("General");
    // "UK | Sports" has its code end at 5, leaving "Sports"; "[FR]" leaves nothing and becomes
    // "General". An unknown code stays part of the label.
    if (const auto code = countryCodeAtStart(s)) {
        if (countryByAlias(code->letters.toString().toLower())) {
            const QStringView rest = s.mid(code->end).trimmed();
            return rest.isEmpty() ? general : rest.toString();
        }
    }
    std::vector<QStringView> parts = segments(s);
    // Empty parts have to go first, or the opening bracket of "[Germany] News" would put an empty
    // part in front of the country.
    std::erase_if(parts, [](QStringView part) { return part.isEmpty(); });
    // Handles a spelled-out country. The other parts are joined by blanks, so "Germany | Sport -
    // HD" becomes "Sport HD". With a single part there would be nothing left to show, so the name
    // is kept whole.
    if (parts.size() >= 2 && countryOf(parts.front())) {
        QStringList rest;
        for (auto it = parts.begin() + 1; it != parts.end(); ++it)
            rest.append(it->toString());
        const QString joined = rest.join(QLatin1Char(' ')).trimmed();
        return joined.isEmpty() ? general : joined;
    }
    return s.isEmpty() ? general : s.toString();
}

// Expects catalog.live to be set, while liveCategories may be null. Channels for which neither
// name gives a country appear in no group.
std::vector<CountryGroup> groupByCountry(const Catalog &catalog)
{
    // Each category name is parsed once here instead of once per channel. Categories without a
    // country are stored as null, which the loop below treats like an unknown id and falls back to
    // the channel's name.
    QHash<QString, const Country *> byCategory;
    if (catalog.liveCategories)
        for (const Category &category : *catalog.liveCategories)
            byCategory.insert(category.id, countryOf(category.name));

    std::vector<CountryGroup> groups;
    QHash<const Country *, std::size_t> groupOf;
    for (const MediaItemPtr &channel : *catalog.live) {
        const Country *country = byCategory.value(channel->cat, nullptr);
        if (!country)
            country = countryOf(channel->name);
        if (!country)
            continue;
        auto it = groupOf.constFind(country);
        if (it == groupOf.constEnd()) {
            // The map holds an index because groups may reallocate as it grows. The size before
            // the push is the index of the new group.
            it = groupOf.insert(country, groups.size());
            groups.push_back({country, {}});
        }
        groups[*it].items.push_back(channel);
    }
    // Largest group first; groups of equal size stay in order of first appearance. The indexes in
    // groupOf no longer hold after this.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const CountryGroup &a, const CountryGroup &b) { return a.items.size() > b.items.size(); });
    return groups;
}

} // namespace brintle
