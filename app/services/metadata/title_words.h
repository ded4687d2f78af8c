#pragma once

#include <QChar>
#include <QStringView>

#include <utility>

namespace brintle {

// Letters, digits and the underscore make up a word of a title; anything else parts words.
[[nodiscard]] inline bool isTitleWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Calls onWord(word) for every whole word of `text` and onOther(c) for every character
// between words, in text order. onWord answers false to stop the walk.
template<typename OnWord, typename OnOther>
void walkTitleWords(QStringView text, OnWord &&onWord, OnOther &&onOther)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isTitleWordChar(text[i])) {
            onOther(text[i++]);
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isTitleWordChar(text[i]))
            ++i;
        if (!onWord(text.mid(start, i - start)))
            return;
    }
}

// The same without the characters between words.
template<typename OnWord>
void walkTitleWords(QStringView text, OnWord &&onWord)
{
    walkTitleWords(text, std::forward<OnWord>(onWord), [](QChar) {});
}

} // namespace brintle
