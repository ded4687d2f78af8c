/*
 * Turns requests to open titles, channels and app pages into a page number and a map of named
 * arguments, and passes them to the page stack item by calling its methods by name. Playback goes
 * to the Player or the Watch page depending on the callbacks in RouteEnv, while catch-up always
 * uses the Player. All openings end in push, whose result tells the caller whether a page really
 * opened. The stack has to be set first; without one, openings and closings answer false.
 */
#include "navigation/navigator.h"

#include "controls/toast.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "services/diagnostics/nav_guard.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QLoggingCategory>
#include <QMetaEnum>

Q_LOGGING_CATEGORY(lcNavigation, "brintle.navigation")

namespace brintle {

namespace {

// Used for log lines only. A value outside the enum has no key and gives an empty text.
QString nameOf(Navigator::Page page)
{
    return QString::fromLatin1(QMetaEnum::fromType<Navigator::Page>().valueToKey(static_cast<int>(page)));
}

QVariantMap itemArgs(const MediaItemPtr &item)
{
    return {{QStringLiteral("item"), QVariant::fromValue(item)}};
}

// Needs a session or an item, since without a session the item is dereferenced. Optional arguments
// are left out of the map when they have no value, so the page can tell "not given" from "given".
QVariantMap playerArgs(const PlayerPage &page)
{
    // A session takes precedence: address, queue, episodes, position and choices are then not
    // passed on, and the item may be null.
    if (page.session)
        return {{QStringLiteral("title"), page.title},
                {QStringLiteral("item"), QVariant::fromValue(page.item)},
                {QStringLiteral("session"), *page.session}};
    const MediaItem &item = *page.item;
    QVariantMap args{{QStringLiteral("title"), page.title.isEmpty() ? item.name : page.title},
                     {QStringLiteral("url"), item.url.value_or(QString())},
                     {QStringLiteral("item"), QVariant::fromValue(page.item)},
                     {QStringLiteral("catchUp"), page.catchUp}};
    // The queue is sent only when it holds at least two live channels, enough to switch between.
    const MediaList channels = channelList(page.queue);
    if (!channels.empty())
        args.insert(QStringLiteral("queue"), mediaVariants(channels));
    // Three cases: no episodes set leaves the key out, an empty list sends the key with an invalid
    // QVariant, and a filled list sends the items.
    if (page.episodes)
        args.insert(QStringLiteral("episodes"),
                    page.episodes->empty() ? QVariant() : QVariant(mediaVariants(*page.episodes)));
    if (page.atMs)
        args.insert(QStringLiteral("at"), *page.atMs);
    if (page.choices)
        args.insert(QStringLiteral("choices"), QVariant::fromValue(*page.choices));
    return args;
}

} // namespace

// Both callbacks keep the raw pointers and read them at each call, so a changed setting counts
// from the next opening on. The settings and app objects must outlive the returned RouteEnv.
RouteEnv RouteEnv::of(SettingsState *settings, AppState *app)
{
    return {[settings] { return settings->isTv() || !settings->watchPage(); },
            [app](const MediaItem &channel, const Programme &programme) {
                return app->details().catchUpUrl(channel, programme);
            }};
}

// Keeps the live entries in their order and skips null ones. A queue of live, movie, live gives
// two channels; one with a single live entry gives an empty list, as there is nothing to switch
// to.
MediaList channelList(const MediaList &queue)
{
    MediaList channels;
    for (const auto &item : queue)
        if (item && item->kind == MediaKind::live)
            channels.push_back(item);
    if (channels.size() < 2)
        channels.clear();
    return channels;
}

// Wraps a past programme as an item of its own. The start time in the id keeps two programmes of
// one channel apart: channel 7 starting at 1700000000000 ms gives "catchup_7_1700000000000". Being
// a movie, it is dropped by channelList and never becomes part of a channel queue.
MediaItemPtr catchUpItem(const MediaItem &channel, const Programme &programme, const QString &url)
{
    const qint64 startMs = programme.start.toMSecsSinceEpoch();
    MediaItem item;
    item.id = QStringLiteral("catchup_%1_%2").arg(channel.id).arg(startMs);
    item.name = channel.name + QStringLiteral(": ") + programme.title;
    item.kind = MediaKind::movie;
    item.url = url;
    item.hdr = channel.hdr;
    return makeItem(std::move(item));
}

Navigator::Navigator(RouteEnv env, QObject *parent) : QObject(parent), m_env(std::move(env)) {}

void Navigator::setStack(QQuickItem *stack)
{
    // Setting the same stack again emits no signal.
    if (stack == m_stack)
        return;
    m_stack = stack;
    Q_EMIT stackChanged();
}

bool Navigator::playable(const MediaItem &item) const
{
    // Nothing can play an item without an address; opening a page for it would only show an error.
    if (item.url && !item.url->isEmpty())
        return true;
    toast(m_stack, brintle::tr(QString::fromLatin1(kNoStreamAddress)));
    return false;
}

bool Navigator::usePlayer() const
{
    // Without a callback the Player is the default.
    return !m_env.usePlayer || m_env.usePlayer();
}

bool Navigator::openItem(const MediaItemPtr &item, const MediaList &queue)
{
    // The null test comes first, so a missing item never reaches the guard. The guard is asked
    // once per opening, as neither playable nor push asks it again.
    if (!item || !NavGuard::allow())
        return false;
    // Films and series open their own page first, so they need no address here; only a live
    // channel starts playing right away.
    if (item->kind != MediaKind::live)
        return push(item->kind == MediaKind::series ? Page::Series : Page::Film, itemArgs(item));
    if (!playable(*item))
        return false;
    if (usePlayer())
        return push(Page::Player, playerArgs({.item = item, .queue = queue}));
    // Unlike the queue for the Player, this key is always in the map, with an invalid QVariant
    // when fewer than two channels remain.
    const MediaList channels = channelList(queue);
    QVariantMap args = itemArgs(item);
    args.insert(QStringLiteral("channels"), channels.empty() ? QVariant() : QVariant(mediaVariants(channels)));
    return push(Page::Watch, args);
}

// Shows a page about the item without playing it, so a missing address does not matter, even for a
// live channel.
bool Navigator::openDetails(const MediaItemPtr &item)
{
    if (!item || !NavGuard::allow())
        return false;
    switch (item->kind) {
    case MediaKind::series:
        return push(Page::Series, itemArgs(item));
    case MediaKind::movie:
        return push(Page::Film, itemArgs(item));
    case MediaKind::live:
        break;
    }
    return push(Page::Channel, itemArgs(item));
}

// Starts playback at once, whatever the kind of item. The series reaches the Watch page only; the
// Player gets just the media items out of the episodes.
bool Navigator::play(const MediaItemPtr &item, std::optional<qint64> atMs, const PlayChoices &choices,
                     const QList<WatchEpisode> &episodes, const MediaItemPtr &series)
{
    if (!item || !NavGuard::allow() || !playable(*item))
        return false;
    if (usePlayer()) {
        MediaList items;
        for (const auto &entry : episodes)
            items.push_back(entry.item);
        // The episodes are always set here, so an empty list arrives as an invalid QVariant under
        // its key and not as a missing key.
        return push(Page::Player, playerArgs({.item = item, .episodes = items, .atMs = atMs, .choices = choices}));
    }
    return push(Page::Watch,
                {{QStringLiteral("item"), QVariant::fromValue(item)},
                 {QStringLiteral("at"), atMs ? QVariant(*atMs) : QVariant()},
                 {QStringLiteral("choices"), QVariant::fromValue(choices)},
                 {QStringLiteral("series"), series ? QVariant::fromValue(series) : QVariant()},
                 {QStringLiteral("episodes"), QVariant::fromValue(episodes)}});
}

bool Navigator::openCatchUp(const MediaItemPtr &channel, const Programme &programme, bool replace)
{
    if (!channel || !NavGuard::allow())
        return false;
    // A missing callback and a callback without a result are treated alike: the user gets a
    // message and no page opens.
    const std::optional<QString> url = m_env.catchUpUrl ? m_env.catchUpUrl(*channel, programme) : std::nullopt;
    if (!url) {
        toast(m_stack, brintle::tr(QStringLiteral("This channel has no catch-up.")));
        return false;
    }
    const MediaItemPtr item = catchUpItem(*channel, programme, *url);
    // The Player shows the programme title alone, while the item's own name also carries the
    // channel. With replace set, the flag goes on to the stack's open method.
    return push(Page::Player, playerArgs({.item = item, .title = programme.title, .catchUp = true}), replace);
}

bool Navigator::openPlayer(const PlayerPage &page)
{
    // The test keeps playerArgs from dereferencing a null item. Neither the guard nor the address
    // check runs here, unlike in play.
    return (page.item || page.session) && push(Page::Player, playerArgs(page));
}

bool Navigator::openDiscover()
{
    // Pages that need no item go straight to push, without asking the guard; this holds for the
    // similar methods below as well.
    return push(Page::Discover, {});
}

bool Navigator::openFreePlaylists()
{
    return push(Page::FreePlaylists, {});
}

bool Navigator::openSettingsSection(int section, const QString &title, const QString &subtitle)
{
    return push(Page::SettingsSection,
                {{QStringLiteral("section"), section},
                 {QStringLiteral("title"), title},
                 {QStringLiteral("subtitle"), subtitle}});
}

bool Navigator::openProfilePicker()
{
    return push(Page::ProfilePicker, {});
}

bool Navigator::openSetupAgain()
{
    return push(Page::SetupAgain, {});
}

bool Navigator::openLicenses(const QString &version)
{
    return push(Page::Licenses, {{QStringLiteral("version"), version}});
}

bool Navigator::openMyLists()
{
    return push(Page::MyLists, {});
}

bool Navigator::openCollections()
{
    return push(Page::Collections, {});
}

bool Navigator::openCollection(const QString &name)
{
    return push(Page::Collection, {{QStringLiteral("name"), name}});
}

bool Navigator::openEditedChannels()
{
    return push(Page::EditedChannels, {});
}

bool Navigator::openShaders()
{
    return push(Page::Shaders, {});
}

QQuickItem *Navigator::top() const
{
    // The property is read by name and gives null when it holds no QQuickItem.
    return m_stack ? m_stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

bool Navigator::close(QQuickItem *page)
{
    // Stays false if the call cannot be made, so a stack without a matching method looks the same
    // as one that refuses to close the page.
    bool closed = false;
    if (m_stack && page)
        QMetaObject::invokeMethod(m_stack, "close", Q_RETURN_ARG(bool, closed),
                                  Q_ARG(QVariant, QVariant::fromValue(page)));
    return closed;
}

bool Navigator::back()
{
    bool closed = false;
    // The stack decides what going back means and whether there was anything to close; its answer
    // is passed on unchanged.
    if (m_stack)
        QMetaObject::invokeMethod(m_stack, "back", Q_RETURN_ARG(bool, closed));
    return closed;
}

// Asks the stack whether it has a view for the page number, without opening it. No stack means no
// view.
bool Navigator::hasView(Page page) const
{
    bool found = false;
    if (m_stack)
        QMetaObject::invokeMethod(m_stack, "hasView", Q_RETURN_ARG(bool, found), Q_ARG(int, static_cast<int>(page)));
    return found;
}

// The single way onto the stack. The number, map and flag must match the parameters of its open
// method in order and type, because the call is resolved only at run time.
bool Navigator::push(Page page, const QVariantMap &args, bool replace)
{
    bool opened = false;
    if (!m_stack) {
        qCWarning(lcNavigation) << "no page stack for" << nameOf(page);
        return false;
    }
    // Two failures share this branch: the method could not be called, or it ran and answered
    // false. Testing opened second matters, as it is filled only by a call that worked.
    if (!QMetaObject::invokeMethod(m_stack, "open", Q_RETURN_ARG(bool, opened), Q_ARG(int, static_cast<int>(page)),
                                   Q_ARG(QVariant, args), Q_ARG(bool, replace))
        || !opened) {
        qCWarning(lcNavigation) << "could not open" << nameOf(page);
        return false;
    }
    return true;
}

} // namespace brintle
