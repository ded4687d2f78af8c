#include "controls/spatial_focus.h"

#include "controls/key_table.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace brintle {

namespace {

// Weight of the gap across against the distance along: a control in line beats one off to the side.
constexpr double kAcrossWeight = 2.0;
// A list scrolls on this many steps at most while looking for its next control.
constexpr int kMaxListSteps = 400;

std::optional<FocusDirection> directionOf(const QKeyEvent &event)
{
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return std::nullopt;
    switch (keyRole(event.key())) {
    case KeyRole::up:
        return FocusDirection::up;
    case KeyRole::down:
        return FocusDirection::down;
    case KeyRole::left:
        return FocusDirection::left;
    case KeyRole::right:
        return FocusDirection::right;
    default:
        return std::nullopt;
    }
}

bool vertical(FocusDirection direction)
{
    return direction == FocusDirection::up || direction == FocusDirection::down;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isList(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

QQuickItem *listContent(const QQuickItem *list)
{
    return list->property("contentItem").value<QQuickItem *>();
}

// The part of `item` not cut away by the window or an enclosing clip or list. A clip marked
// `revealsOffside` scrolls what it cuts away sideways into view once it has the focus (the guide's
// rows), so there a control counts as shown while its band across the clip is.
QRectF shownRect(const QQuickItem *item)
{
    QRectF rect = sceneRect(item);
    for (const QQuickItem *p = item->parentItem(); p && !rect.isEmpty(); p = p->parentItem()) {
        if (!p->clip() && !isList(p))
            continue;
        const QRectF bounds = sceneRect(p);
        if (p->property("revealsOffside").toBool())
            rect = QRectF(bounds.left(), rect.top(), bounds.width(), rect.height()) & bounds;
        else
            rect &= bounds;
    }
    if (const QQuickWindow *window = item->window())
        rect &= QRectF(QPointF(0, 0), window->size());
    return rect;
}

void collect(QQuickItem *item, QQuickItem *from, QList<QQuickItem *> &out)
{
    if (item == from || !item->isVisible() || !item->isEnabled())
        return;
    if (item->activeFocusOnTab() && !(from && item->isAncestorOf(from)) && !shownRect(item).isEmpty())
        out.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, from, out);
}

QQuickItem *nearest(QQuickItem *root, QQuickItem *from, FocusDirection direction)
{
    QList<QQuickItem *> items;
    collect(root, from, items);
    if (items.isEmpty())
        return nullptr;
    if (!from)
        return items.first();
    QList<QRectF> rects;
    rects.reserve(items.size());
    for (const QQuickItem *item : std::as_const(items))
        rects.append(sceneRect(item));
    const qsizetype index = nearestInDirection(sceneRect(from), rects, direction);
    return index < 0 ? nullptr : items.at(index);
}

struct Scroll {
    double position, first, last;
};

// Where the list stands on the axis of `direction` and how far it can go.
Scroll scrollOf(const QQuickItem *list, FocusDirection direction)
{
    const bool v = vertical(direction);
    auto real = [list](const char *name) { return list->property(name).toDouble(); };
    const double first = real(v ? "originY" : "originX") - real(v ? "topMargin" : "leftMargin");
    const double last = real(v ? "originY" : "originX") + real(v ? "contentHeight" : "contentWidth")
        + real(v ? "bottomMargin" : "rightMargin") - (v ? list->height() : list->width());
    return {real(v ? "contentY" : "contentX"), first, std::max(first, last)};
}

void scrollTo(QQuickItem *list, FocusDirection direction, double position)
{
    list->setProperty(vertical(direction) ? "contentY" : "contentX", position);
    // Item views build the rows of the new position at once.
    const int index = list->metaObject()->indexOfMethod("forceLayout()");
    if (index >= 0)
        list->metaObject()->method(index).invoke(list, Qt::DirectConnection);
}

} // namespace

qsizetype nearestInDirection(const QRectF &from, const QList<QRectF> &candidates, FocusDirection direction)
{
    qsizetype best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    int bestRank = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QRectF &c = candidates.at(i);
        double along = 0;
        bool beyond = false;
        switch (direction) {
        case FocusDirection::down:
            beyond = c.top() > from.top() && c.bottom() > from.bottom();
            along = c.top() - from.bottom();
            break;
        case FocusDirection::up:
            beyond = c.bottom() < from.bottom() && c.top() < from.top();
            along = from.top() - c.bottom();
            break;
        case FocusDirection::right:
            beyond = c.left() > from.left() && c.right() > from.right();
            along = c.left() - from.right();
            break;
        case FocusDirection::left:
            beyond = c.right() < from.right() && c.left() < from.left();
            along = from.left() - c.right();
            break;
        }
        if (!beyond)
            continue;
        const double across = vertical(direction) ? std::max({0.0, c.left() - from.right(), from.left() - c.right()})
                                                  : std::max({0.0, c.top() - from.bottom(), from.top() - c.bottom()});
        const double score = std::max(0.0, along) + kAcrossWeight * across;
        // Off to the side and not yet past `from`: more beside it than that way, so it comes
        // only when nothing else lies that way.
        const bool beside = across > 0 && along < 0;
        // Sideways, a row is read as a row: the end of the chips a user walks along comes before
        // a nearer control in the row above, which Up reaches.
        const bool offRow = !vertical(direction) && across > 0;
        const int rank = (beside ? 2 : 0) + (offRow ? 1 : 0);
        if (rank < bestRank || (rank == bestRank && score < bestScore)) {
            bestScore = score;
            best = i;
            bestRank = rank;
        }
    }
    return best;
}

SpatialFocus::SpatialFocus(QQuickWindow *window) : QObject(window), m_window(window)
{
    window->contentItem()->installEventFilter(this);
}

SpatialFocus *SpatialFocus::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    if (auto *existing = window->findChild<SpatialFocus *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SpatialFocus(window);
}

void SpatialFocus::follow(QQuickItem *item)
{
    if (!item)
        return;
    (void)of(item->window());
    connect(item, &QQuickItem::windowChanged, item, [](QQuickWindow *window) { (void)of(window); });
}

void SpatialFocus::pushScope(QQuickItem *scope)
{
    if (!scope)
        return;
    removeScope(scope);
    m_scopes.append(scope);
    scope->installEventFilter(this);
}

void SpatialFocus::removeScope(QQuickItem *scope)
{
    m_scopes.removeAll(scope);
    m_scopes.removeAll(nullptr);
    if (scope)
        scope->removeEventFilter(this);
}

QQuickItem *SpatialFocus::activeScope() const
{
    for (auto it = m_scopes.crbegin(); it != m_scopes.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return m_window->contentItem();
}

bool SpatialFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_swallowed != 0) {
        if (key->key() == m_swallowed && key->isAutoRepeat()) {
            key->accept();
            return true;
        }
        if (!key->isAutoRepeat() && (key->key() == m_swallowed || event->type() == QEvent::KeyPress))
            m_swallowed = 0;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto direction = directionOf(*key);
    if (!direction)
        return false;
    QQuickItem *from = m_window->activeFocusItem();
    if (from == m_window->contentItem())
        from = nullptr;
    if (!move(from, *direction))
        return false;
    event->accept();
    return true;
}

bool SpatialFocus::move(QQuickItem *from, FocusDirection direction)
{
    QQuickItem *scope = activeScope();
    QList<QPointer<QQuickItem>> lists;
    for (QQuickItem *p = from ? from->parentItem() : nullptr; p && p != scope; p = p->parentItem()) {
        if (isList(p))
            lists.append(p);
    }
    // Scrolling a list may drop rows it no longer shows, `from` among them.
    const QPointer<QQuickItem> source = from;
    QQuickItem *target = nullptr;
    for (const QPointer<QQuickItem> &list : std::as_const(lists)) {
        if (!source || !list)
            return false;
        target = searchList(list, source, direction);
        if (target)
            break;
    }
    if (!target && source == from)
        target = nearest(scope, source, direction);
    // Focus held by a page or a pane rather than a control (a screen that has just opened): an
    // arrow that leads nowhere from its edges enters it at its first control.
    if (!target && source == from && from && !from->activeFocusOnTab())
        target = nearest(from, nullptr, direction);
    if (!target)
        return false;
    target->forceActiveFocus(Qt::TabFocusReason);
    reveal(target);
    return true;
}

QQuickItem *SpatialFocus::searchList(QQuickItem *list, QQuickItem *from, FocusDirection direction) const
{
    const Scroll start = scrollOf(list, direction);
    if (start.last <= start.first)
        return nullptr; // does not scroll this way: the list is like any other container here
    reveal(from);
    const bool forward = direction == FocusDirection::down || direction == FocusDirection::right;
    const QRectF step = from->mapRectToItem(listContent(list), QRectF(0, 0, from->width(), from->height()));
    const double stride = std::max(vertical(direction) ? step.height() : step.width(), 1.0);
    const QPointer<QQuickItem> source = from;
    for (int i = 0; i < kMaxListSteps && source; ++i) {
        if (QQuickItem *found = nearest(list, from, direction))
            return found;
        const Scroll now = scrollOf(list, direction);
        const bool atEnd = forward ? now.position >= now.last - 0.5 : now.position <= now.first + 0.5;
        if (atEnd)
            break;
        scrollTo(list, direction,
                 forward ? std::min(now.position + stride, now.last) : std::max(now.position - stride, now.first));
    }
    // Nothing further in the list: leave it where it was shown before.
    scrollTo(list, direction, start.position);
    if (source)
        reveal(source);
    return nullptr;
}

void SpatialFocus::reveal(QQuickItem *item)
{
    if (!item)
        return;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!isList(p))
            continue;
        QQuickItem *content = listContent(p);
        if (!content)
            continue;
        const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        for (const FocusDirection axis : {FocusDirection::down, FocusDirection::right}) {
            const Scroll s = scrollOf(p, axis);
            if (s.last <= s.first)
                continue;
            const bool v = axis == FocusDirection::down;
            const double size = v ? p->height() : p->width();
            const double lo = v ? rect.top() : rect.left();
            const double hi = v ? rect.bottom() : rect.right();
            double position = s.position;
            if (hi > position + size)
                position = hi - size;
            if (lo < position)
                position = lo;
            position = std::clamp(position, s.first, s.last);
            if (std::abs(position - s.position) > 0.01)
                scrollTo(p, axis, position);
        }
    }
}

} // namespace brintle
