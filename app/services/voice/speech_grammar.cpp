#include "services/voice/speech_grammar.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace brintle {

namespace {

const char *const kOnes[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                             "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char *const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

void underHundred(int n, QStringList &out)
{
    if (n < 20) {
        out.append(QString::fromLatin1(kOnes[n]));
        return;
    }
    out.append(QString::fromLatin1(kTens[n / 10]));
    if (n % 10)
        out.append(QString::fromLatin1(kOnes[n % 10]));
}

void underThousand(int n, QStringList &out)
{
    if (n >= 100) {
        out << QString::fromLatin1(kOnes[n / 100]) << QStringLiteral("hundred");
        n %= 100;
        if (n == 0)
            return;
    }
    underHundred(n, out);
}

// A number as it is said; years in pairs ("nineteen eighty seven", "twenty fifteen"), as names
// carry them. Nothing for numbers past 9999: nobody reads those out.
QStringList numberWords(int n)
{
    QStringList out;
    if (n < 1000) {
        underThousand(n, out);
    } else if (n >= 1100 && n < 2100 && !(n >= 2000 && n < 2010)) {
        underHundred(n / 100, out);
        if (n % 100 == 0)
            out.append(QStringLiteral("hundred"));
        else if (n % 100 < 10)
            out << QStringLiteral("o") << QString::fromLatin1(kOnes[n % 100]);
        else
            underHundred(n % 100, out);
    } else if (n < 10000) {
        out << QString::fromLatin1(kOnes[n / 1000]) << QStringLiteral("thousand");
        if (n % 1000)
            underThousand(n % 1000, out);
    }
    return out;
}

bool numberWord(const QString &word)
{
    static const QSet<QString> all = [] {
        QSet<QString> out{QStringLiteral("hundred"), QStringLiteral("thousand"), QStringLiteral("o")};
        for (const char *one : kOnes)
            out.insert(QString::fromLatin1(one));
        for (const char *ten : kTens)
            out.insert(QString::fromLatin1(ten));
        return out;
    }();
    return all.contains(word);
}

} // namespace

QStringList spokenWords(const QString &name)
{
    static const QString separators = QStringLiteral(" \t-:,.!?&|()[]{}\"/+*_;#");
    // Providers write a country code in front of names ("DE: ", "UK - ", "|FR| "); nobody says it.
    static const QRegularExpression prefix(QStringLiteral("^\\s*\\|?[A-Z]{2,3}\\s*(:|\\||-\\s)\\s*"));
    // Picture quality tags: part of the name on screen, not of what people say.
    static const QSet<QString> tags{QStringLiteral("hd"),   QStringLiteral("fhd"), QStringLiteral("uhd"),
                                    QStringLiteral("sd"),   QStringLiteral("4k"),  QStringLiteral("8k"),
                                    QStringLiteral("hevc"), QStringLiteral("hdr")};
    QStringList words;
    QString token;
    const auto flush = [&] {
        if (token.isEmpty() || tags.contains(token.toLower())) {
            token.clear();
            return;
        }
        bool number = false;
        const int value = token.toInt(&number);
        const QStringList said = number ? numberWords(value) : QStringList();
        if (!said.isEmpty())
            words.append(said);
        else
            words.append(token.toLower());
        token.clear();
    };
    const QString spoken = QString(name).remove(prefix);
    for (const QChar c : spoken) {
        if (separators.contains(c))
            flush();
        else
            token.append(c);
    }
    flush();
    return words;
}

SpeechGrammar speechGrammar(const QStringList &names, const std::function<bool(const QString &)> &known, int cap)
{
    // Words the grammar's own syntax reserves: a name holding one would break the whole grammar.
    static const QSet<QString> kJsgfWords{QStringLiteral("public"), QStringLiteral("import"),
                                          QStringLiteral("grammar")};
    // Words that tell no name from another on their own.
    static const QStringList smallWords{
        QStringLiteral("the"), QStringLiteral("a"),   QStringLiteral("an"),  QStringLiteral("of"),
        QStringLiteral("and"), QStringLiteral("to"),  QStringLiteral("in"),  QStringLiteral("on"),
        QStringLiteral("la"),  QStringLiteral("le"),  QStringLiteral("les"), QStringLiteral("de"),
        QStringLiteral("des"), QStringLiteral("du"),  QStringLiteral("el"),  QStringLiteral("il"),
        QStringLiteral("los"), QStringLiteral("las"), QStringLiteral("die"), QStringLiteral("der"),
        QStringLiteral("das"), QStringLiteral("den"), QStringLiteral("het"), QStringLiteral("een"),
        QStringLiteral("o")};
    static const QSet<QString> kSmall(smallWords.begin(), smallWords.end());
    SpeechGrammar grammar;
    QStringList phrases;
    // Dictionary look-ups are the cost here, and names share most of their words.
    QHash<QString, bool> seen;
    const auto isKnown = [&](const QString &word) {
        auto it = seen.constFind(word);
        if (it == seen.cend())
            it = seen.insert(word, !word.startsWith(u'\'') && !kJsgfWords.contains(word) && known(word));
        return *it;
    };
    for (const QString &name : names) {
        if (phrases.size() >= cap) {
            grammar.complete = false;
            break;
        }
        QStringList words = spokenWords(name);
        const qsizetype said = words.size();
        words.removeIf([&](const QString &word) { return !isKnown(word); });
        const qsizetype dropped = said - words.size();
        // Heard through part of its words, a name needs enough of them left to be told apart: a
        // lone "sport" of "Ήλιος Sport" would answer for half of what is said, and "aus nineteen
        // fifty one" of "Grüße aus München (1951)" for any film of that year.
        const auto telling = std::count_if(words.begin(), words.end(), [&](const QString &word) {
            return word.size() > 2 && !kSmall.contains(word) && !numberWord(word);
        });
        const QString phrase = words.join(u' ');
        if (telling == 0 || telling < dropped || (dropped > 0 && words.size() < 2) || grammar.names.contains(phrase)) {
            grammar.complete = false;
            continue;
        }
        grammar.names.insert(phrase, name.trimmed());
        grammar.kept.append(name.trimmed());
        phrases.append(phrase);
    }
    if (!phrases.isEmpty())
        grammar.jsgf = QStringLiteral("#JSGF V1.0;\ngrammar names;\npublic <name> = ")
            + phrases.join(QStringLiteral(" | ")) + QStringLiteral(";\n");
    return grammar;
}

QStringList likelyNames(const MediaList &first, const std::vector<MediaListPtr> &lists)
{
    QSet<MediaKind> kinds;
    qsizetype total = 0;
    for (const MediaListPtr &list : lists) {
        if (!list)
            continue;
        total += qsizetype(list->size());
        for (const MediaItemPtr &item : *list)
            kinds.insert(item->kind);
    }
    QStringList names;
    names.reserve(total + qsizetype(first.size()));
    QSet<const MediaItem *> taken;
    QSet<QString> firstKeys;
    for (const MediaItemPtr &item : first) {
        if (!item || !kinds.contains(item->kind) || taken.contains(item.get()))
            continue;
        taken.insert(item.get());
        // The same title may be a different object in the list (a favourite kept from an
        // earlier load); its key finds it there.
        firstKeys.insert(item->key());
        names.append(item->name);
    }
    const bool some = !firstKeys.isEmpty();
    for (const MediaListPtr &list : lists) {
        if (!list)
            continue;
        for (const MediaItemPtr &item : *list) {
            if (some && (taken.contains(item.get()) || firstKeys.contains(item->key())))
                continue;
            names.append(item->name);
        }
    }
    return names;
}

} // namespace brintle
