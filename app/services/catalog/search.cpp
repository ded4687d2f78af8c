#include "services/catalog/search.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace brintle {

namespace {

using View = std::u16string_view;

// Accented lower-case Latin letters and the plain letter each folds to. Every letter
// lies between U+00E0 and U+017F, so the fold map is one small table.
constexpr char16_t kFoldFirst = 0xE0;
constexpr char16_t kFoldLast = 0x17F;
constexpr std::pair<View, char16_t> kFoldGroups[] = {
    {u"àáâãäåāăą", u'a'}, {u"çćčĉċ", u'c'}, {u"ďđ", u'd'},    {u"èéêëēĕėęě", u'e'},  {u"ĝğġģ", u'g'},
    {u"ìíîïĩīĭįı", u'i'}, {u"ķ", u'k'},     {u"ĺļľłŀ", u'l'}, {u"ñńņňŉ", u'n'},      {u"òóôõöøōŏő", u'o'},
    {u"ŕŗř", u'r'},       {u"śŝşš", u's'},  {u"ţťŧ", u't'},   {u"ùúûüũūŭůűų", u'u'}, {u"ŵ", u'w'},
    {u"ýÿŷ", u'y'},       {u"źżž", u'z'},
};

class FoldMap
{
public:
    FoldMap()
    {
        m_table.fill(0);
        for (const auto &[letters, plain] : kFoldGroups) {
            for (char16_t letter : letters)
                m_table[letter - kFoldFirst] = plain;
        }
    }

    // The plain letter of an accented one, or 0.
    [[nodiscard]] char16_t fold(char16_t c) const
    {
        return c >= kFoldFirst && c <= kFoldLast ? m_table[c - kFoldFirst] : char16_t(0);
    }

private:
    std::array<char16_t, kFoldLast - kFoldFirst + 1> m_table{};
};

const FoldMap &foldMap()
{
    static const FoldMap map;
    return map;
}

// Passes the normalised form of an ASCII or already lower-cased text to put, one code
// unit at a time.
template<typename Put>
void normalizeLowered(QStringView text, Put put)
{
    const FoldMap &folds = foldMap();
    bool pendingBlank = false;
    bool any = false;
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        if (c < 128) {
            if (c >= u'A' && c <= u'Z') {
                c = static_cast<char16_t>(c + 32);
            } else if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) {
                pendingBlank = true;
                continue;
            }
        } else if (const char16_t plain = folds.fold(c)) {
            c = plain;
        }
        if (pendingBlank && any)
            put(u' ');
        pendingBlank = false;
        any = true;
        put(c);
    }
}

// Calls normalizeLowered with the text lower-cased first when it has characters beyond
// ASCII: full lower-casing, because some characters change length.
template<typename Put>
void normalizeText(QStringView text, Put put)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
        normalizeLowered(text, put);
        return;
    }
    const QString lowered = text.toString().toLower();
    normalizeLowered(lowered, put);
}

// A rating text as a number; 0 when absent or unreadable. Plain decimals, by far the
// most common form, are read without Qt's locale-aware parser.
double ratingOf(const MediaItem &item)
{
    if (!item.rating)
        return 0;
    const QString &text = *item.rating;
    if (text.size() > 0 && text.size() < 32) {
        char plain[32];
        bool simple = true;
        for (qsizetype i = 0; i < text.size() && simple; ++i) {
            const char16_t c = text[i].unicode();
            simple = (c >= u'0' && c <= u'9') || c == u'.';
            plain[i] = static_cast<char>(c);
        }
        double value = 0;
        if (simple) {
            const auto [end, error] = std::from_chars(plain, plain + text.size(), value);
            if (error == std::errc() && end == plain + text.size())
                return value;
        }
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && !std::isnan(value) ? value : 0;
}

bool startsWith(View word, View token)
{
    return word.starts_with(token);
}

// Optimal string alignment distance of at most one: equal, or one insertion, deletion,
// substitution or swap of two neighbours apart. Linear instead of the full table,
// because every caller only asks whether the distance is at most one.
bool editAtMostOne(View a, View b)
{
    if (a.size() < b.size())
        std::swap(a, b);
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    if (la - lb > 1)
        return false;
    std::size_t i = 0;
    while (i < lb && a[i] == b[i])
        ++i;
    if (i == lb)
        return true; // equal, or a has one extra character at the end
    if (la != lb)
        return a.substr(i + 1) == b.substr(i);
    if (a.substr(i + 1) == b.substr(i + 1))
        return true;
    return i + 1 < la && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
}

// A word within one typing error of the token, or whose start is.
bool within(View word, View token)
{
    const std::size_t m = word.size();
    const std::size_t n = token.size();
    if (word == token)
        return true;
    // Every way of being one edit apart (in the whole word or a prefix of at least three
    // characters) leaves one of the first two characters of each side matching.
    if (word[0] != token[0] && word[1] != token[1] && word[1] != token[0] && word[0] != token[1])
        return false;
    if ((m > n ? m - n : n - m) <= 1 && editAtMostOne(word, token))
        return true;
    if (n >= m)
        return false;
    if (editAtMostOne(word.substr(0, n), token))
        return true;
    return m > n + 1 && editAtMostOne(word.substr(0, n + 1), token);
}

// The bit standing for a character of a normalised name: letters and digits have one of
// their own, every other character shares one of the rest.
constexpr int charBit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'0' && c <= u'9')
        return 26 + (c - u'0');
    return 36 + c % 28;
}

constexpr int pairBit(char16_t a, char16_t b)
{
    return static_cast<int>(((quint64{a} << 16 | b) * 0x9E3779B97F4A7C15ULL) >> 58);
}

// The characters of a text and its pairs of neighbours within a word, as bits.
NameMasks masksOf(View text)
{
    NameMasks masks;
    char16_t beforePrevious = u' ';
    char16_t previous = u' ';
    for (const char16_t c : text) {
        if (c != u' ') {
            masks.chars |= quint64{1} << charBit(c);
            if (previous != u' ') {
                const quint64 pair = quint64{1} << pairBit(previous, c);
                masks.pairs |= pair;
                if (beforePrevious == u' ')
                    masks.starts |= pair;
            }
        }
        beforePrevious = previous;
        previous = c;
    }
    return masks;
}

// What a name must hold for a token to score in it. A word starting with the token, or
// (three characters or more) holding it, has all its characters and pairs; a word one
// typing error away (four characters or more) lacks at most one of its characters.
struct TokenNeed {
    quint64 chars = 0;
    quint64 pairs = 0;
    quint64 opening = 0; // a two-character token can only score at the start of a word
    bool typoAllowed = false;

    explicit TokenNeed(View token) : typoAllowed(token.size() >= 4)
    {
        const NameMasks masks = masksOf(token);
        chars = masks.chars;
        pairs = masks.pairs;
        if (token.size() == 2)
            opening = masks.pairs;
    }

    [[nodiscard]] bool mayScoreIn(const NameMasks &name) const
    {
        const quint64 missing = chars & ~name.chars;
        if (typoAllowed)
            return (missing & (missing - 1)) == 0;
        return missing == 0 && (pairs & ~name.pairs) == 0 && (opening & ~name.starts) == 0;
    }
};

// Best score of the token against the words of a normalised name (0 when none match).
int tokenScore(View norm, View token)
{
    const std::size_t n = token.size();
    const char16_t first = token.front();
    int best = 0;
    std::size_t pos = 0;
    while (pos < norm.size()) {
        std::size_t end = norm.find(u' ', pos);
        if (end == View::npos)
            end = norm.size();
        const View word = norm.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t m = word.size();
        if (m >= n && word.front() == first && startsWith(word, token)) {
            if (m == n)
                return 10;
            best = 8;
        } else if (best < 5 && n >= 3 && m > n && word.find(token, 1) != View::npos) {
            best = 5;
        } else if (best == 0 && n >= 4 && m >= 4 && within(word, token)) {
            best = 3;
        }
    }
    return best;
}

} // namespace

void appendNormalizedSearch(QStringView text, std::u16string &out)
{
    normalizeText(text, [&out](char16_t c) { out.push_back(c); });
}

QString normalizeSearch(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    qsizetype written = 0;
    normalizeText(text, [&](char16_t c) {
        if (written == out.size())
            out.resize(out.size() * 2 + 1); // lower-casing made the text longer
        out.data()[written++] = QChar(c);
    });
    out.truncate(written);
    return out;
}

QString toString(SearchSort sort)
{
    switch (sort) {
    case SearchSort::best:
        return QStringLiteral("SearchSort.best");
    case SearchSort::az:
        return QStringLiteral("SearchSort.az");
    case SearchSort::rating:
        return QStringLiteral("SearchSort.rating");
    }
    return {};
}

SearchIndex SearchIndex::of(const Catalog &catalog)
{
    SearchIndex index;
    index.m_entries.reserve(catalog.size());
    index.m_masks.reserve(catalog.size());
    std::size_t textSize = 0;
    for (const MediaListPtr *list : {&catalog.live, &catalog.movies, &catalog.series}) {
        if (*list) {
            for (const MediaItemPtr &item : **list)
                textSize += static_cast<std::size_t>(item->name.size());
        }
    }
    index.m_text.reserve(textSize + textSize / 8);
    index.m_categoryNorms.emplace_back();
    QHash<QString, quint32> categoryByNorm{{QString(), 0}};

    const std::pair<MediaKind, std::pair<const CategoryListPtr *, const MediaListPtr *>> kinds[] = {
        {MediaKind::live, {&catalog.liveCategories, &catalog.live}},
        {MediaKind::movie, {&catalog.movieCategories, &catalog.movies}},
        {MediaKind::series, {&catalog.seriesCategories, &catalog.series}},
    };
    for (const auto &[kind, lists] : kinds) {
        QStringList &names = index.m_categories[static_cast<int>(kind)];
        QHash<QString, quint32> categoryById;
        if (const CategoryListPtr &categories = *lists.first) {
            for (const Category &category : *categories) {
                names.append(category.name);
                const QString norm = normalizeSearch(category.name);
                auto it = categoryByNorm.constFind(norm);
                if (it == categoryByNorm.constEnd()) {
                    it = categoryByNorm.insert(norm, static_cast<quint32>(index.m_categoryNorms.size()));
                    index.m_categoryNorms.push_back(norm);
                }
                categoryById.insert(category.id, *it);
            }
        }
        if (!*lists.second)
            continue;
        index.m_lists[static_cast<int>(kind)] = *lists.second;
        const QString *lastCategory = nullptr;
        quint32 lastCategoryIndex = 0;
        for (const MediaItemPtr &item : **lists.second) {
            Entry entry;
            entry.kind = item->kind;
            entry.idHash = static_cast<quint32>(qHash(item->id));
            entry.normStart = static_cast<quint32>(index.m_text.size());
            normalizeText(item->name, [&text = index.m_text](char16_t c) { text.push_back(c); });
            entry.normLength = static_cast<quint32>(index.m_text.size()) - entry.normStart;
            index.m_masks.push_back(masksOf(View(index.m_text.data() + entry.normStart, entry.normLength)));
            // Providers list items category by category: one lookup per run.
            if (!lastCategory || item->cat != *lastCategory) {
                lastCategory = &item->cat;
                lastCategoryIndex = categoryById.value(item->cat, 0);
            }
            entry.category = lastCategoryIndex;
            entry.rating = ratingOf(*item);
            index.m_entries.push_back(entry);
        }
    }
    return index;
}

const MediaItemPtr &SearchIndex::item(qsizetype index) const
{
    auto at = static_cast<std::size_t>(index);
    for (const MediaListPtr &list : m_lists) {
        const std::size_t size = list ? list->size() : 0;
        if (at < size)
            return (*list)[at];
        at -= size;
    }
    Q_UNREACHABLE();
}

QStringView SearchIndex::normOf(const Entry &entry) const
{
    return {m_text.data() + entry.normStart, static_cast<qsizetype>(entry.normLength)};
}

QStringView SearchIndex::norm(qsizetype index) const
{
    return normOf(m_entries[static_cast<std::size_t>(index)]);
}

size_t qHash(const SearchFilters &filters, size_t seed) noexcept
{
    size_t kinds = 0;
    for (MediaKind kind : filters.kinds)
        kinds |= size_t{1} << static_cast<int>(kind);
    // 0.0 and -0.0 are equal ratings and must hash alike.
    const double rating = filters.minRating.value_or(0) == 0 ? 0.0 : *filters.minRating;
    return qHashMulti(seed, kinds, filters.category.has_value(), filters.category.value_or(QString()),
                      filters.minRating.has_value(), rating, static_cast<int>(filters.sort));
}

MediaList SearchIndex::search(const QString &query, const QSet<QString> &favouriteKeys, const SearchFilters &filters,
                              const QSet<QString> &recentKeys) const
{
    const QString q = normalizeSearch(query);
    if (q.size() < 2)
        return {};
    const View qv = u16view(q);
    std::vector<View> tokens;
    for (std::size_t pos = 0; pos <= qv.size();) {
        std::size_t end = qv.find(u' ', pos);
        if (end == View::npos)
            end = qv.size();
        tokens.push_back(qv.substr(pos, end - pos));
        pos = end + 1;
    }

    std::optional<quint32> wantedCategory;
    if (filters.category) {
        const QString norm = normalizeSearch(*filters.category);
        const auto it = std::find(m_categoryNorms.begin(), m_categoryNorms.end(), norm);
        if (it == m_categoryNorms.end())
            return {};
        wantedCategory = static_cast<quint32>(it - m_categoryNorms.begin());
    }

    // Whether each category name holds each token, worked out once per query.
    const std::size_t categoryCount = m_categoryNorms.size();
    std::vector<char> categoryHolds(tokens.size() * categoryCount, 0);
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        for (std::size_t c = 1; c < categoryCount; ++c)
            categoryHolds[t * categoryCount + c] = u16view(m_categoryNorms[c]).find(tokens[t]) != View::npos;
    }

    std::vector<TokenNeed> needs(tokens.begin(), tokens.end());

    // Building the key of every match is costly on big catalogs; an item can only be a
    // favourite or recent when its id ends one of those keys.
    QSet<quint32> keyedIds;
    for (const QSet<QString> *keys : {&favouriteKeys, &recentKeys}) {
        for (const QString &key : *keys) {
            for (qsizetype colon = key.indexOf(QLatin1Char(':')); colon >= 0;
                 colon = key.indexOf(QLatin1Char(':'), colon + 1))
                keyedIds.insert(static_cast<quint32>(qHash(QStringView(key).mid(colon + 1))));
        }
    }
    std::vector<Match> matches;
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        const Entry &entry = m_entries[e];
        if (!filters.kinds.empty() && !filters.kinds.contains(entry.kind))
            continue;
        if (wantedCategory && entry.category != *wantedCategory)
            continue;
        if (filters.minRating && !(entry.rating >= *filters.minRating))
            continue;
        const NameMasks &masks = m_masks[e];
        bool possible = true;
        for (std::size_t t = 0; t < tokens.size() && possible; ++t)
            possible = needs[t].mayScoreIn(masks) || categoryHolds[t * categoryCount + entry.category];
        if (!possible)
            continue;
        const View norm(m_text.data() + entry.normStart, entry.normLength);
        double score = 0;
        bool all = true;
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            int tokenPoints = tokenScore(norm, tokens[t]);
            if (tokenPoints > 0) {
                score += tokenPoints;
            } else if (categoryHolds[t * categoryCount + entry.category]) {
                score += 1.5;
            } else {
                all = false;
                break;
            }
        }
        if (!all)
            continue;
        if (norm == qv)
            score += 50;
        if (startsWith(norm, qv))
            score += 30;
        if (norm.find(qv) != View::npos)
            score += 10;
        if (!keyedIds.isEmpty() && keyedIds.contains(entry.idHash)) {
            const QString key = item(static_cast<qsizetype>(e))->key();
            if (favouriteKeys.contains(key))
                score += 5;
            if (recentKeys.contains(key))
                score += 3;
        }
        matches.push_back({score, static_cast<quint32>(e)});
    }

    rank(matches, filters.sort);
    MediaList items;
    items.reserve(matches.size());
    for (const Match &match : matches)
        items.push_back(item(match.entry));
    return items;
}

// Orders the matches and keeps the first maxResults. Equal matches keep index order so
// that a result list never shuffles between two identical queries.
void SearchIndex::rank(std::vector<Match> &matches, SearchSort sort) const
{
    auto normView = [this](const Match &match) {
        const Entry &entry = m_entries[match.entry];
        return View(m_text.data() + entry.normStart, entry.normLength);
    };
    auto before = [&](const Match &a, const Match &b) {
        switch (sort) {
        case SearchSort::best: {
            if (a.score != b.score)
                return a.score > b.score;
            const View na = normView(a);
            const View nb = normView(b);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (const int order = na.compare(nb))
                return order < 0;
            break;
        }
        case SearchSort::az:
            if (const int order = normView(a).compare(normView(b)))
                return order < 0;
            break;
        case SearchSort::rating: {
            const double ra = m_entries[a.entry].rating;
            const double rb = m_entries[b.entry].rating;
            if (ra != rb)
                return ra > rb;
            if (a.score != b.score)
                return a.score > b.score;
            break;
        }
        }
        return a.entry < b.entry;
    };
    const auto keep = std::min<std::size_t>(matches.size(), maxResults);
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(keep), matches.end(), before);
    matches.resize(keep);
}

} // namespace brintle
