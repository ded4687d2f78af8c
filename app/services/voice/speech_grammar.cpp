#include "services/voice/speech_grammar.h"

#include <QRegularExpression>

#include <algorithm>

namespace brintle {

QStringList spokenWords(const QString &name)
{
    static const QString separators = QStringLiteral(" \t-:,.!?&|()\"/");
    QStringList words;
    QString token;
    bool ok = true;
    const auto flush = [&] {
        if (token.isEmpty())
            return;
        const QString word = token.toLower();
        ok = ok && !word.startsWith(u'\'')
            && std::all_of(word.begin(), word.end(), [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'\''; });
        words.append(word);
        token.clear();
    };
    // Providers write a country code in front of names ("DE: ", "UK - ", "FR| "); nobody says it.
    static const QRegularExpression prefix(QStringLiteral("^\\s*[A-Z]{2,3}\\s*(:|\\||-\\s)\\s*"));
    const QString spoken = QString(name).remove(prefix);
    for (const QChar c : spoken) {
        if (separators.contains(c))
            flush();
        else
            token.append(c);
    }
    flush();
    return ok ? words : QStringList{};
}

SpeechGrammar speechGrammar(const QStringList &names, const std::function<bool(const QString &)> &known, int cap)
{
    SpeechGrammar grammar;
    QStringList phrases;
    for (const QString &name : names) {
        if (phrases.size() >= cap)
            break;
        const QStringList words = spokenWords(name);
        if (words.isEmpty() || !std::all_of(words.begin(), words.end(), known))
            continue;
        const QString phrase = words.join(u' ');
        if (grammar.names.contains(phrase))
            continue;
        grammar.names.insert(phrase, name.trimmed());
        grammar.kept.append(name.trimmed());
        phrases.append(phrase);
    }
    if (!phrases.isEmpty())
        grammar.jsgf = QStringLiteral("#JSGF V1.0;\ngrammar names;\npublic <name> = ")
            + phrases.join(QStringLiteral(" | ")) + QStringLiteral(";\n");
    return grammar;
}

} // namespace brintle
