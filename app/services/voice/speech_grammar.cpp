#include "services/voice/speech_grammar.h"

namespace brintle {

QStringList spokenWords(const QString &name)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words.append(std::exchange(word, {}));
    };
    for (const QChar c : name.toLower()) {
        if (c >= u'a' && c <= u'z')
            word.append(c);
        else if (c == u'\'' && !word.isEmpty())
            word.append(c);
        else if (c.isSpace() || c == u'-' || c == u':' || c == u',' || c == u'.' || c == u'!' || c == u'?'
                 || c == u'&' || c == u'|' || c == u'(' || c == u')' || c == u'"' || c == u'/')
            flush();
        else
            return {};
    }
    flush();
    return words;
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
        phrases.append(phrase);
    }
    if (!phrases.isEmpty())
        grammar.jsgf = QStringLiteral("#JSGF V1.0;\ngrammar names;\npublic <name> = ") + phrases.join(QStringLiteral(" | "))
            + QStringLiteral(";\n");
    return grammar;
}

} // namespace brintle
