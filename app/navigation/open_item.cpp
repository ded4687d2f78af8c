#include "navigation/open_item.h"

#include "models/media_lists.h"

#include <QHash>
#include <QJSValue>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcPageNames, "brintle.navigation.names")

namespace brintle {

namespace {

const QString kPlayer = QStringLiteral("PlayerScreen");
const QString kWatch = QStringLiteral("WatchScreen");

QVariantMap playerArgs(const MediaItem &item, const MediaItemPtr &ptr)
{
    return {{QStringLiteral("title"), item.name},
            {QStringLiteral("url"), item.url.value_or(QString())},
            {QStringLiteral("item"), QVariant::fromValue(ptr)},
            {QStringLiteral("catchUp"), false}};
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

// The view of a page by its type name in the module, one per engine and name.
QQmlComponent *viewNamed(QQmlEngine &engine, const QString &page)
{
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
    if (!typeName.match(page).hasMatch())
        return nullptr;
    const QString key = QStringLiteral("page:") + page;
    auto *view = engine.findChild<QQmlComponent *>(key, Qt::FindDirectChildrenOnly);
    if (!view) {
        view = new QQmlComponent(&engine, &engine);
        view->setObjectName(key);
        view->setData(QStringLiteral("import Brintle\n%1 {}\n").arg(page).toUtf8(), QUrl());
        QJSEngine::setObjectOwnership(view, QJSEngine::CppOwnership);
    }
    return view->isReady() ? view : nullptr;
}

// A stack that is no page stack (the player's and mini player's tests build a bare StackView),
// or a page outside the navigator's table: the view by its type name.
bool pushByName(QQuickItem *stack, const PageRequest &request)
{
    QQmlEngine *engine = stack ? qmlEngine(stack) : nullptr;
    QQmlComponent *view = engine ? viewNamed(*engine, request.page) : nullptr;
    if (!view) {
        qCWarning(lcPageNames) << "no stack or no view for" << request.page;
        return false;
    }
    // The StackView's own push and replace take script arguments only. The view belongs to its
    // parent already, so wrapping it hands nothing to the script engine.
    QJSValue script = engine->newQObject(stack);
    const QJSValue method = script.property(request.replace ? QStringLiteral("replace") : QStringLiteral("push"));
    QJSValueList args;
    if (request.replace)
        args << QJSValue(QJSValue::UndefinedValue);
    args << engine->newQObject(view) << engine->toScriptValue(QVariantMap{{QStringLiteral("args"), request.args}});
    const QJSValue result = method.callWithInstance(script, args);
    if (result.isError() || result.isNull() || result.isUndefined()) {
        qCWarning(lcPageNames) << "could not open" << request.page << result.toString();
        return false;
    }
    return true;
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
    QQuickItem *stack = stackOf(context);
    const std::optional<Navigator::Page> page = pageNamed(request.page);
    const bool pageStack = stack && stack->metaObject()->indexOfMethod("open(int,QVariant,bool)") >= 0;
    if (!page || !pageStack)
        return pushByName(stack, request);
    Navigator navigator{RouteEnv{}};
    navigator.setStack(stack);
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
