#pragma once

#include "models/media.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace brintle {

// What recognition listens for: a JSGF grammar of catalog names. Recognition against a list of
// names is far more accurate than the generic language model, but it can only hear words the
// dictionary spells, and it gets slower as the list grows; so a name is listened for through its
// known words, and the list is capped.
struct SpeechGrammar {
    QString jsgf;
    // Each phrase of the grammar (lower case words, one space apart) to the name it came from.
    QHash<QString, QString> names;
    // The names kept, in order.
    QStringList kept;
    // Every name of the list can be heard through the grammar; when not, what the grammar
    // cannot hold needs the generic model.
    bool complete = true;

    [[nodiscard]] bool empty() const { return names.isEmpty(); }
};

// How many names a grammar holds at most. Past this, an utterance's tail (the end of speech to
// its final words) grows beyond what a spoken search should wait, while names further down the
// likely order are rarely said (see bench/README.md, voice_grammar_bench).
inline constexpr int kGrammarCap = 2000;

// The words of a name as people say it: lower case, without the provider's country code in
// front or picture quality tags ("HD", "4K"), numbers as words ("Channel 4" is "channel four", a
// year "(1987)" "nineteen eighty seven"). Words the dictionary may lack (another script, accents)
// are kept: the grammar decides.
[[nodiscard]] QStringList spokenWords(const QString &name);

// The first `cap` names, in order, that can be heard: each through its `known` words, as long as
// those still tell it apart: not a phrase a name before it took, at least one telling word
// (neither small like "the" nor a number), and where words were dropped, at least two left, with
// no fewer telling words than were dropped.
[[nodiscard]] SpeechGrammar speechGrammar(const QStringList &names, const std::function<bool(const QString &)> &known,
                                          int cap = kGrammarCap);

// The names of `lists` in the order a user most likely says them: `first` (what is on screen, the
// favourites, the recently watched; only those of the lists' kinds), then the rest in list order,
// each item once. Meant for a worker: it reads only the immutable lists it is given.
[[nodiscard]] QStringList likelyNames(const MediaList &first, const std::vector<MediaListPtr> &lists);

} // namespace brintle
