#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

namespace brintle {

// For tests that drive the real program by keys: with BRINTLE_FOCUS_TRACE set, every change of
// the window's focused item is written to the error output as "brintle focus: <path>". The path
// holds the object names (a page's `page` name) from the window down to the focused item, joined
// by "/", followed by
// the item's label (a button's text) in brackets when it has one; typed text is never written.
// Without the setting nothing is watched or written.
class FocusTrace final
{
public:
    FocusTrace() = delete;

    static void attach(QQuickWindow *window);
    // The path and label of `item`; empty for none.
    [[nodiscard]] static QString describe(const QQuickItem *item);
};

} // namespace brintle
