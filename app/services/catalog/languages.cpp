/*
 * Finds the language that a category or item name shows, and counts languages over a list. One
 * constant table feeds two lookups, alias to language and code to language, and results are
 * pointers into that table, so they can be compared by address and must not be deleted. Text runs
 * through a chain of checks that starts with a leading code and ends with the country, and the
 * first hit wins. Category results sit in a hash and item results in an ItemCache, both shared by
 * all calls without a lock, so languageOfItem and its callers must stay on one thread.
 */
#include "services/catalog/languages.h"

#include "services/catalog/countries.h"
#include "services/catalog/item_cache.h"

#include <QHash>

#include <algorithm>

namespace brintle {

namespace {

constexpr qsizetype categoryCacheLimit = 4000;

Language row(const char *code, const char *name, std::initializer_list<const char *> aliases)
{
    Language language{QString::fromLatin1(code), QString::fromLatin1(name), {}};
    // Aliases include accented and non-Latin words, so they are read as UTF-8; Latin-1 would turn
    // each byte into a character of its own and the words would not match.
    for (const char *alias : aliases)
        language.aliases.append(QString::fromUtf8(alias));
    return language;
}

// Lookups are exact, so the table must hold aliases in lower case and callers must lower their
// words first. If two rows shared an alias, the later row would win, because insert replaces the
// earlier value.
const QHash<QString, const Language *> &byAlias()
{
    static const QHash<QString, const Language *> map = [] {
        QHash<QString, const Language *> built;
        for (const Language &language : languages())
            for (const QString &alias : language.aliases)
                built.insert(alias, &language);
        return built;
    }();
    return map;
}

const QHash<QString, const Language *> &byCode()
{
    static const QHash<QString, const Language *> map = [] {
        QHash<QString, const Language *> built;
        for (const Language &language : languages())
            built.insert(language.code, &language);
        return built;
    }();
    return map;
}

const Language *byAliasOf(const QString &word)
{
    return byAlias().value(word, nullptr);
}

// "uk" names the United Kingdom far more often than the Ukrainian language.
const Language *fromCode(QStringView letters)
{
    const QString code = letters.toString().toLower();
    // Null does not end the search: languageOf goes on, so "UK: News" can still get its language
    // from a later word or from the country.
    if (code == u"uk")
        return nullptr;
    return byAliasOf(code);
}

bool isWordChar(char32_t c)
{
    return c == U'\'' || QChar::isLetterOrNumber(c);
}

// Bracketed tags of 2 to 10 letters anywhere: "[VOSTFR]", "( eng )".
const Language *fromBracketTags(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[' && text[i] != u'(')
            continue;
        // In "( eng )" the blanks are passed over, start becomes 2, letters 3, and j stops at 6 on
        // the closing bracket.
        qsizetype j = i + 1;
        while (j < text.size() && isAsciiBlank(text[j]))
            ++j;
        const qsizetype start = j;
        while (j < text.size() && isAsciiLetter(text[j]))
            ++j;
        const qsizetype letters = j - start;
        while (j < text.size() && isAsciiBlank(text[j]))
            ++j;
        // A failed candidate moves the scan on by one character only, so in "[[eng]" the second
        // bracket still gets its turn. The size test must come before text[j] is read. The two
        // bracket kinds may be mixed, as in "[eng)".
        if (letters < 2 || letters > 10 || j >= text.size() || (text[j] != u']' && text[j] != u')'))
            continue;
        const QString tag = text.mid(start, letters).toString().toLower();
        if (tag != u"uk")
            if (const Language *language = byAliasOf(tag))
                return language;
        // A well-formed tag without a language is skipped whole and the scan goes on after it, so
        // "[HD] [FR]" gives French.
        i = j;
    }
    return nullptr;
}

// Words of letters, digits and apostrophes in any script, four characters or longer.
const Language *fromWords(const QString &lower)
{
    const qsizetype size = lower.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype start = i;
        qsizetype chars = 0;
        while (i < size) {
            char32_t c = lower[i].unicode();
            qsizetype width = 1;
            // A letter stored as two UTF-16 units is joined here, so that it is classified
            // correctly and counts as one character.
            if (QChar::isHighSurrogate(c) && i + 1 < size && lower[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
                width = 2;
            }
            if (!isWordChar(c))
                break;
            i += width;
            ++chars;
        }
        // The limit keeps short aliases from matching ordinary words: "por" or "fin" in a title is
        // passed over, while "french" is looked up.
        if (chars >= 4)
            if (const Language *language = byAliasOf(lower.mid(start, i - start)))
                return language;
        // Nothing was taken, so i stands on a separator; without this step the outer loop would
        // never end.
        if (chars == 0)
            ++i;
    }
    return nullptr;
}

ItemCache<const Language *> &itemLanguages()
{
    static ItemCache<const Language *> cache;
    return cache;
}

QHash<QString, const Language *> &categoryLanguages()
{
    static QHash<QString, const Language *> cache;
    return cache;
}

} // namespace

const std::vector<Language> &languages()
{
    // The hashes and caches keep pointers to these rows, so the table must not change once built.
    // The rows "uk", "id" and "no" leave their own code out of the aliases, so those codes are
    // found through byCode only.
    static const std::vector<Language> table = {
        row("en", "English", {"en", "eng", "english", "inglés", "ingles", "anglais"}),
        row("es", "Spanish",
            {"es", "spa", "esp", "spanish", "español", "espanol", "castellano", "latino", "latina", "espanhol"}),
        row("fr", "French", {"fr", "fre", "fra", "french", "français", "francais", "vostfr", "truefrench", "vff"}),
        row("de", "German", {"de", "ger", "deu", "german", "deutsch", "alemán"}),
        row("it", "Italian", {"it", "ita", "italian", "italiano"}),
        row("pt", "Portuguese", {"pt", "por", "portuguese", "português", "portugues", "dublado", "legendado"}),
        row("nl", "Dutch", {"nl", "dut", "nld", "dutch", "nederlands"}),
        row("pl", "Polish", {"pl", "pol", "polish", "polski"}),
        row("ru", "Russian", {"ru", "rus", "russian", "русский"}),
        row("uk", "Ukrainian", {"ukrainian", "українська"}),
        row("tr", "Turkish", {"tr", "tur", "turkish", "türkçe", "turkce"}),
        row("ar", "Arabic", {"ar", "ara", "arabic", "عربي"}),
        row("he", "Hebrew", {"he", "heb", "hebrew", "עברית"}),
        row("fa", "Persian", {"fa", "persian", "farsi"}),
        row("hi", "Hindi", {"hi", "hin", "hindi"}),
        row("ur", "Urdu", {"ur", "urd", "urdu"}),
        row("bn", "Bengali", {"bn", "ben", "bengali", "bangla"}),
        row("ta", "Tamil", {"ta", "tam", "tamil"}),
        row("te", "Telugu", {"te", "tel", "telugu"}),
        row("zh", "Chinese", {"zh", "chi", "zho", "chinese", "mandarin", "cantonese"}),
        row("ja", "Japanese", {"ja", "jpn", "jap", "japanese"}),
        row("ko", "Korean", {"ko", "kor", "korean"}),
        row("th", "Thai", {"th", "tha", "thai"}),
        row("vi", "Vietnamese", {"vi", "vie", "vietnamese"}),
        row("id", "Indonesian", {"indonesian", "bahasa"}),
        row("tl", "Filipino", {"tl", "fil", "tagalog", "filipino"}),
        row("el", "Greek", {"el", "gre", "ell", "greek"}),
        row("ro", "Romanian", {"ro", "rom", "ron", "romanian"}),
        row("hu", "Hungarian", {"hu", "hun", "hungarian"}),
        row("cs", "Czech", {"cs", "cze", "ces", "czech"}),
        row("sv", "Swedish", {"sv", "swe", "swedish", "svenska"}),
        row("no", "Norwegian", {"nor", "norwegian", "norsk"}),
        row("da", "Danish", {"da", "dan", "danish", "dansk"}),
        row("fi", "Finnish", {"fi", "fin", "finnish", "suomi"}),
    };
    return table;
}

// The match is exact and the codes are stored in lower case, so "EN" gives null.
const Language *languageByCode(const QString &code)
{
    return byCode().value(code, nullptr);
}

const Language *languageOfCountry(const QString &countryCode)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> built;
        const char *pairs[][2] = {
            {"US", "en"}, {"CA", "en"}, {"GB", "en"}, {"IE", "en"}, {"AU", "en"}, {"NZ", "en"}, {"ZA", "en"},
            {"NG", "en"}, {"KE", "en"}, {"PH", "tl"}, {"MX", "es"}, {"ES", "es"}, {"AR", "es"}, {"CL", "es"},
            {"CO", "es"}, {"PE", "es"}, {"VE", "es"}, {"FR", "fr"}, {"DE", "de"}, {"AT", "de"}, {"IT", "it"},
            {"PT", "pt"}, {"BR", "pt"}, {"NL", "nl"}, {"PL", "pl"}, {"RU", "ru"}, {"UA", "uk"}, {"TR", "tr"},
            {"SA", "ar"}, {"AE", "ar"}, {"EG", "ar"}, {"MA", "ar"}, {"IL", "he"}, {"IN", "hi"}, {"PK", "ur"},
            {"BD", "bn"}, {"CN", "zh"}, {"JP", "ja"}, {"KR", "ko"}, {"TH", "th"}, {"VN", "vi"}, {"ID", "id"},
            {"GR", "el"}, {"RO", "ro"}, {"HU", "hu"}, {"CZ", "cs"}, {"SE", "sv"}, {"NO", "no"}, {"DK", "da"},
            {"FI", "fi"},
        };
        for (const auto &pair : pairs)
            built.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        return built;
    }();
    // The second step searches codes, not aliases, so "UA" leads to "uk" and on to Ukrainian,
    // although fromCode turns "uk" down.
    const auto it = table.constFind(countryCode);
    return it == table.constEnd() ? nullptr : languageByCode(*it);
}

const Language *languageOf(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    // A code that is both a language and a country counts as a language first: "AR: News" gives
    // Arabic, though the country table maps AR to Spanish. A code without a language falls through
    // to the next checks.
    if (const auto code = prefixCode(trimmed, false))
        if (const Language *language = fromCode(code->letters))
            return language;
    if (const Language *language = fromBracketTags(trimmed))
        return language;
    if (const Language *language = fromWords(trimmed.toString().toLower()))
        return language;
    if (const Country *country = countryOf(trimmed))
        return languageOfCountry(country->code);
    return nullptr;
}

const Language *languageOfItem(const MediaItemPtr &item, const QString &categoryName)
{
    QHash<QString, const Language *> &categories = categoryLanguages();
    auto it = categories.constFind(categoryName);
    // A null result is stored as well, so a name that shows no language is not scanned again.
    if (it == categories.constEnd()) {
        // Clearing must come before the insert, as it would invalidate the iterator read below.
        // With this test the hash holds at most 4001 names.
        if (categories.size() > categoryCacheLimit)
            categories.clear();
        it = categories.insert(categoryName, languageOf(categoryName));
    }
    if (*it)
        return *it;
    // The cached value depends on the item's own name alone, so it holds whatever category name is
    // passed.
    return itemLanguages().get(item, [](const MediaItem &own) { return languageOf(own.name); });
}

std::optional<QString> languageCodeOf(const MediaItemPtr &item, const QString &categoryName)
{
    if (const Language *language = languageOfItem(item, categoryName))
        return language->code;
    return std::nullopt;
}

QString languageName(const QString &code)
{
    const Language *language = languageByCode(code);
    return language ? language->name : code;
}

const QString &CategoryNames::of(const MediaItemPtr &item)
{
    // The kind is part of the key, so equal category ids of different kinds keep separate names.
    const std::pair<int, QString> key{static_cast<int>(item->kind), item->cat};
    auto it = m_names.constFind(key);
    if (it == m_names.constEnd())
        it = m_names.insert(key, m_categoryNameOf(item));
    // The reference points into the hash, and a later insert may move the entry, so use it before
    // the next call.
    return *it;
}

std::vector<std::pair<const Language *, int>> languagesIn(const MediaList &items, const CategoryNameOf &categoryNameOf)
{
    CategoryNames names(categoryNameOf);
    std::vector<std::pair<const Language *, int>> counts;
    // Maps a language to its index in counts; an index stays right when the vector grows, a
    // pointer would not. Items en, fr, fr give slots 0 and 1 and counts of 1 and 2.
    QHash<const Language *, std::size_t> slot;
    for (const MediaItemPtr &item : items) {
        const Language *language = languageOfItem(item, names.of(item));
        if (!language)
            continue;
        auto it = slot.constFind(language);
        if (it == slot.constEnd()) {
            it = slot.insert(language, counts.size());
            counts.emplace_back(language, 0);
        }
        ++counts[*it].second;
    }
    // The stable sort keeps languages with equal counts in order of first appearance. It makes the
    // indexes in slot stale, so counting must be finished by now.
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return counts;
}

} // namespace brintle
