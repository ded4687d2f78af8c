/*
 * Walks up from an item to the StackView around it and sends that stack one request through a
 * Navigator that lives only for the call.
 */
#include "navigation/open_item.h"

#include <QQuickItem>

namespace brintle {

namespace {

QQuickItem *stackOf(QQuickItem *context)
{
    QQuickItem *stack = context;
    // The context itself may be the stack; null comes back when no ancestor is one.
    while (stack && !stack->inherits("QQuickStackView"))
        stack = stack->parentItem();
    return stack;
}

} // namespace

bool openItem(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, const MediaList &queue)
{
    Navigator navigator(env);
    navigator.setStack(stackOf(context));
    return navigator.openItem(item, queue);
}

bool playMedia(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, std::optional<qint64> atMs,
               const PlayChoices &choices, const QList<WatchEpisode> &episodes, const MediaItemPtr &series)
{
    Navigator navigator(env);
    navigator.setStack(stackOf(context));
    return navigator.play(item, atMs, choices, episodes, series);
}

} // namespace brintle
