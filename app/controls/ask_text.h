#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

namespace brintle {

// What a one-line text dialog shows. The texts are shown as given.
struct TextAsk {
    QString title;
    QString initial;
    // Typing stops at this many characters; 0 for no limit.
    int maxLength = 0;
    QString placeholder;
    // The save button; "Save" in the interface's language when empty.
    QString saveText;
    // A line of help under the field; none when empty.
    QString hint;
    // False for a field whose enter key only ends the typing: the save button alone answers.
    bool enterSaves = true;
};

// Asks for one line in a small dialog: its text trimmed (possibly empty) after the save button or
// the enter key, nothing after "Cancel", a dismissal or the context going away. The dialog checks
// nothing; the caller decides.
QCoro::Task<std::optional<QString>> askText(QQuickItem *context, TextAsk ask);

} // namespace brintle
