/*
 * Turns a media item into a page name with an argument map and puts that page on the StackView
 * around the calling item. The three entry points, openItem, playMedia and openCatchUp, first drop
 * a null item or channel, then ask NavGuard, then settle the stream address where one is needed.
 * After that a builder fills a PageRequest and pushPage hands it to the view. No state is kept
 * between calls, and a false result means no page was opened.
 */
#include "open_item.h"

#include "controls/toast.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "services/diagnostics/nav_guard.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

Q_LOGGING_CATEGORY(lcRouting, "brintle.routing")

namespace brintle {

namespace {

const QString kPlayer = QStringLiteral("PlayerScreen");
const QString kWatch = QStringLiteral("WatchScreen");

// The base arguments of the player page. Callers add to the map or overwrite it, since insert
// replaces an existing key: openCatchUp does so with "title" and "catchUp". A missing address
// becomes an empty string.
QVariantMap playerArgs(const MediaItem &item, const MediaItemPtr &ptr)
{
    return {{QStringLiteral("title"), item.name},
            {QStringLiteral("url"), item.url.value_or(QString())},
            {QStringLiteral("item"), QVariant::fromValue(ptr)},
            {QStringLiteral("catchUp"), false}};
}

// Nothing can play an item without an address; opening a page for it would only show an error.
bool playable(QQuickItem *context, const MediaItem &item)
{
    if (item.url && !item.url->isEmpty())
        return true;
    toast(context, tr(QString::fromLatin1(kNoStreamAddress)));
    return false;
}

} // namespace

RouteEnv RouteEnv::of(SettingsState *settings, AppState *app)
{
    // Both lambdas hold the raw pointers, so settings and app must outlive the RouteEnv. The
    // settings are read at each call, so a changed setting counts from the next opening on.
    return {
        [settings] { return settings->isTv() || !settings->watchPage(); },
        [app](const MediaItem &channel, const Programme &programme) { return app->catchUpUrl(channel, programme); }};
}

MediaList channelList(const MediaList &queue)
{
    MediaList channels;
    for (const auto &item : queue)
        if (item && item->kind == MediaKind::live)
            channels.push_back(item);
    // A list of one leaves nothing to switch to, so it counts as none: one live channel among
    // three movies gives an empty list.
    if (channels.size() < 2)
        channels.clear();
    return channels;
}

MediaItemPtr catchUpItem(const MediaItem &channel, const Programme &programme, const QString &url)
{
    const qint64 startMs = programme.start.toMSecsSinceEpoch();
    MediaItem item;
    // The start time keeps two programmes of one channel apart: channel 42 starting at
    // 1700000000000 gets the id catchup_42_1700000000000.
    item.id = QStringLiteral("catchup_%1_%2").arg(channel.id).arg(startMs);
    item.name = channel.name + QStringLiteral(": ") + programme.title;
    // A recording has an end, so it is not marked live; channelList would leave it out of a queue.
    item.kind = MediaKind::movie;
    item.url = url;
    item.hdr = channel.hdr;
    return makeItem(std::move(item));
}

// The item must not be null; openItem has checked that. Queue and usePlayer matter for live
// channels only, as series and movies go to their own pages.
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
    // An invalid QVariant stands for no given position, which keeps it apart from a real position
    // of 0.
    const QVariant at = atMs ? QVariant(*atMs) : QVariant();
    if (usePlayer) {
        QVariantMap args = playerArgs(*item, item);
        // The player gets the bare items of the episodes, while the watch page below gets the
        // whole WatchEpisode list and the series.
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
    // The search starts at the context itself and climbs the visual parents, so the nearest
    // enclosing view wins. The class is matched by name, which needs no header of the view's type.
    QQuickItem *stack = context;
    while (stack && !stack->inherits("QQuickStackView"))
        stack = stack->parentItem();
    QQmlEngine *engine = stack ? qmlEngine(stack) : nullptr;
    if (!engine) {
        qCWarning(lcRouting) << "no navigator for" << request.page;
        return false;
    }
    const QUrl url(QStringLiteral("qrc:/qt/qml/Brintle/screens/%1.qml").arg(request.page));
    // The StackView's own push and replace take script arguments only. The view belongs to
    // its parent already, so wrapping it hands nothing to the script engine.
    QJSValue view = engine->newQObject(stack);
    const QJSValue method = view.property(request.replace ? QStringLiteral("replace") : QStringLiteral("push"));
    QJSValueList args;
    // replace takes a target before the page. Undefined fills that place, so the address stays in
    // second position; push has no such argument.
    if (request.replace)
        args << QJSValue(QJSValue::UndefinedValue);
    // The page receives one property named args that holds the whole map, not one property for
    // each entry.
    args << QJSValue(url.toString()) << engine->toScriptValue(QVariantMap{{QStringLiteral("args"), request.args}});
    const QJSValue result = method.callWithInstance(view, args);
    // On success the call returns the page item, so null or undefined counts as a failure just as
    // a script error does.
    if (result.isError() || result.isNull() || result.isUndefined()) {
        qCWarning(lcRouting) << "could not open" << request.page << result.toString();
        return false;
    }
    return true;
}

bool openItem(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, const MediaList &queue)
{
    if (!item || !NavGuard::allow())
        return false;
    const bool player = env.usePlayer();
    // Only a live channel starts playing from here. A series or a movie opens its details page,
    // which can be shown without an address.
    if (item->kind == MediaKind::live && !playable(context, *item))
        return false;
    return pushPage(context, itemPage(item, queue, player));
}

bool playMedia(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &item, std::optional<qint64> atMs,
               const PlayChoices &choices, const QList<WatchEpisode> &episodes, const MediaItemPtr &series)
{
    if (!item || !NavGuard::allow())
        return false;
    // Unlike in openItem, each kind needs an address here, because the target page plays at once.
    if (!playable(context, *item))
        return false;
    const bool player = env.usePlayer();
    return pushPage(context, mediaPage(item, atMs, choices, episodes, series, player));
}

bool openCatchUp(QQuickItem *context, const RouteEnv &env, const MediaItemPtr &channel, const Programme &programme,
                 bool replace)
{
    if (!channel || !NavGuard::allow())
        return false;
    // The address comes from the channel and the programme, so this lookup takes the place of the
    // playable check.
    const std::optional<QString> url = env.catchUpUrl(*channel, programme);
    if (!url) {
        toast(context, tr(QStringLiteral("This channel has no catch-up.")));
        return false;
    }
    const MediaItemPtr item = catchUpItem(*channel, programme, *url);
    QVariantMap args = playerArgs(*item, item);
    // The page title is the programme alone, while the item keeps the longer "channel: programme"
    // name. Catch-up goes to the player whatever usePlayer says.
    args.insert(QStringLiteral("title"), programme.title);
    args.insert(QStringLiteral("catchUp"), true);
    return pushPage(context, {kPlayer, args, replace});
}

} // namespace brintle
