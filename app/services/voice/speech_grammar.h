#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace brintle {

// What recognition listens for: a JSGF grammar of catalog names. Recognition against a short
// list of names is far more accurate than the generic language model, but it fails outright on
// one word the dictionary lacks, and gets worse as the list grows; so names with an unknown word
// are left out and the list is capped.
struct SpeechGrammar {
    QString jsgf;
    // Each phrase of the grammar (lower case words, one space apart) to the name it came from.
    QHash<QString, QString> names;
    // The names kept, in order.
    QStringList kept;

    [[nodiscard]] bool empty() const { return names.isEmpty(); }
};

// Grammars beyond this many names lose more than they gain (see bench/README.md).
inline constexpr int kGrammarCap = 25;

// The words of a name as people say it and the dictionary spells it: lower case letters and
// apostrophes, without the provider's country code in front; empty when something else in it (a
// digit, another script) cannot be spoken from the dictionary.
[[nodiscard]] QStringList spokenWords(const QString &name);

// The first `cap` distinct names, in order, whose words are all `known`.
[[nodiscard]] SpeechGrammar speechGrammar(const QStringList &names, const std::function<bool(const QString &)> &known,
                                          int cap = kGrammarCap);

} // namespace brintle
