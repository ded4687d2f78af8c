#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QQuickItem;
class QQuickWindow;

namespace brintle {

enum class FocusDirection { up, down, left, right };

// The candidate `from` reaches first going `direction`: a candidate lies that way when it starts
// and ends further along than `from`. The score is the distance along plus twice the gap across
// (zero while the two overlap across), so a control in line wins over a nearer one off to the side.
// One off to the side that does not yet reach past `from` is more beside it than that way: it comes
// only when nothing else lies that way. Going left or right, a candidate in line comes before any
// off to the side, however near. Ties go to the earlier candidate (tree order). -1 when none lies
// that way.
[[nodiscard]] qsizetype nearestInDirection(const QRectF &from, const QList<QRectF> &candidates,
                                           FocusDirection direction);

// Arrow-key focus for one window. An arrow that the focused item leaves unhandled moves the focus
// to the nearest focusable control that way, within the active scope: the top sheet or dialog
// while one is open, otherwise the whole window. Inside a list the search stays in the list while
// it can scroll on; a list whose built rows hold nothing further scrolls on and searches again.
// Focus on a page or pane that is no control itself enters it at its first control when nothing
// lies that way. Focusable means what Tab would stop at (activeFocusOnTab), visible and enabled.
class SpatialFocus : public QObject
{
    Q_OBJECT

public:
    // The window's instance, made on first use; it lives as long as the window.
    [[nodiscard]] static SpatialFocus *of(QQuickWindow *window);
    // Makes sure the window `item` is shown in (now and after a move) has arrow-key focus. Call
    // it once per item.
    static void follow(QQuickItem *item);

    // Moves the focus from `from` (the first focusable control when null); true when it moved.
    bool move(QQuickItem *from, FocusDirection direction);
    // Scrolls every list around `item` just far enough to show it.
    static void reveal(QQuickItem *item);
    // Drops the repeats of `key` until it is released: a control that moved the focus once for
    // a held key keeps them from moving it on from wherever it went.
    void swallowRepeats(int key) { m_swallowed = key; }

    // A sheet or dialog keeps the search inside it until removed; the last one added is active.
    void pushScope(QQuickItem *scope);
    void removeScope(QQuickItem *scope);
    [[nodiscard]] QQuickItem *activeScope() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SpatialFocus(QQuickWindow *window);

    [[nodiscard]] QQuickItem *searchIn(QQuickItem *root, QQuickItem *from, FocusDirection direction) const;
    [[nodiscard]] QQuickItem *searchList(QQuickItem *list, QQuickItem *from, FocusDirection direction) const;

    QQuickWindow *m_window;
    QList<QPointer<QQuickItem>> m_scopes;
    int m_swallowed = 0;
};

} // namespace brintle
