#include "navigation/open_item.h"

#include "models/media_lists.h"

#include <QHash>
#include <QQuickItem>

namespace brintle {

namespace {

const QString kPlayer = QStringLiteral("PlayerScreen");
const QString kWatch = QStringLiteral("WatchScreen");

QVariantMap playerArgs(const MediaItem &item, const MediaItemPtr &ptr)
{
    return {{QStringLiteral("title"), item.name},
            {QStringLiteral("url"), item.url.value_or(QString())},
            {QStringLiteral("item"), QVariant::fromValue(ptr)},
            {QStringLiteral("catchUp"), false},
            {QStringLiteral("fromWatch"), false}};
}

std::optional<Navigator::Page> pageNamed(const QString &name)
{
    static const QHash<QString, Navigator::Page> pages{
        {QStringLiteral("DetailScreen"), Navigator::Page::Film},
        {QStringLiteral("SeriesScreen"), Navigator::Page::Series},
        {QStringLiteral("ChannelDetailsScreen"), Navigator::Page::Channel},
        {kPlayer, Navigator::Page::Player},
        {kWatch, Navigator::Page::Watch},
    };
    const auto found = pages.constFind(name);
    return found == pages.constEnd() ? std::nullopt : std::optional(*found);
}

QQuickItem *stackOf(QQuickItem *context)
{
    QQuickItem *stack = context;
    while (stack && !stack->inherits("QQuickStackView"))
        stack = stack->parentItem();
    return stack;
}

} // namespace

PageRequest itemPage(const MediaItemPtr &item, const MediaList &queue, bool usePlayer)
{
    switch (item->kind) {
    case MediaKind::series:
        return {QStringLiteral("SeriesScreen"), {{QStringLiteral("item"), QVariant::fromValue(item)}}};
    case MediaKind::movie:
        return {QStringLiteral("DetailScreen"), {{QStringLiteral("item"), QVariant::fromValue(item)}}};
    case MediaKind::live:
        break;
    }
    const MediaList channels = channelList(queue);
    const QVariant list = channels.empty() ? QVariant() : QVariant(mediaVariants(channels));
    if (usePlayer) {
        QVariantMap args = playerArgs(*item, item);
        args.insert(QStringLiteral("queue"), list);
        return {kPlayer, args};
    }
    return {kWatch, {{QStringLiteral("item"), QVariant::fromValue(item)}, {QStringLiteral("channels"), list}}};
}

PageRequest mediaPage(const MediaItemPtr &item, std::optional<qint64> atMs, const PlayChoices &choices,
                      const QList<WatchEpisode> &episodes, const MediaItemPtr &series, bool usePlayer)
{
    const QVariant at = atMs ? QVariant(*atMs) : QVariant();
    if (usePlayer) {
        QVariantMap args = playerArgs(*item, item);
        MediaList items;
        for (const auto &entry : episodes)
            items.push_back(entry.item);
        args.insert(QStringLiteral("at"), at);
        args.insert(QStringLiteral("episodes"), episodes.isEmpty() ? QVariant() : QVariant(mediaVariants(items)));
        args.insert(QStringLiteral("choices"), QVariant::fromValue(choices));
        return {kPlayer, args};
    }
    return {kWatch,
            {{QStringLiteral("item"), QVariant::fromValue(item)},
             {QStringLiteral("at"), at},
             {QStringLiteral("choices"), QVariant::fromValue(choices)},
             {QStringLiteral("series"), series ? QVariant::fromValue(series) : QVariant()},
             {QStringLiteral("episodes"), QVariant::fromValue(episodes)}}};
}

bool pushPage(QQuickItem *context, const PageRequest &request)
{
    const std::optional<Navigator::Page> page = pageNamed(request.page);
    if (!page)
        return false;
    Navigator navigator{RouteEnv{}};
    navigator.setStack(stackOf(context));
    return navigator.push(*page, request.args, request.replace);
}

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

bool openCatchUp(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &channel, const Programme &programme,
                 bool replace)
{
    Navigator navigator(env);
    navigator.setStack(stackOf(context));
    return navigator.openCatchUp(channel, programme, replace);
}

} // namespace brintle
