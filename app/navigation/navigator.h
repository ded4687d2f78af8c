#pragma once

#include "models/media.h"
#include "services/guide/xmltv.h"
#include "services/playback/play_choices.h"
#include "services/playback/watch_logic.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

namespace brintle {

class AppState;
class Navigator;
class SettingsState;

// What routing reads of the state: whether to use the full-screen player rather than the watch
// page, and the provider's catch-up address of a programme.
struct RouteEnv {
    std::function<bool()> usePlayer;
    std::function<std::optional<QString>(const MediaItem &, const Programme &)> catchUpUrl;

    // The player in TV mode or with "watchPage" off, the watch page otherwise.
    [[nodiscard]] static RouteEnv of(SettingsState *settings, AppState *app);
};

// The live items of a queue in their order; none when fewer than two (nothing to zap through).
[[nodiscard]] MediaList channelList(const MediaList &queue);
// The one-off item that plays a past programme: its id carries the start in whole milliseconds.
[[nodiscard]] MediaItemPtr catchUpItem(const MediaItem &channel, const Programme &programme, const QString &url);

// The full-screen player over one item, with what it plays through.
struct PlayerPage {
    MediaItemPtr item;
    // The title shown; the item's name when empty.
    QString title;
    // Live channels to step through; none for fewer than two.
    MediaList queue;
    // The episodes the item is one of, in their order.
    std::optional<MediaList> episodes;
    std::optional<qint64> atMs;
    std::optional<PlayChoices> choices;
    bool catchUp = false;
    // A session already playing elsewhere (the watch page, the mini player) that the player takes
    // over; the item and title are then only what it shows until the session answers.
    std::optional<int> session;
};

// What a screen works with, handed on to the sheets and menus it opens: they act on the same
// state and open pages on the same stack.
struct ScreenObjects {
    AppState *app = nullptr;
    SettingsState *settings = nullptr;
    Navigator *navigator = nullptr;
};

// Opens the program's pages. Screens and sheets ask for a page by what it shows; the page stack
// that shows them (navigation/PageStack.qml) owns the StackView and maps each page to its view in
// one table. The composition root makes one per root and hands it to QML as the singleton
// Navigator; a UI class that opens pages takes it as its `navigator` property.
class Navigator : public QObject
{
    Q_OBJECT
    // Set by the page stack when it is built; requests before that open nothing.
    Q_PROPERTY(QQuickItem *stack READ stack WRITE setStack NOTIFY stackChanged FINAL)

public:
    // The pages of the stack. Every one has a view in PageStack.qml's table.
    enum class Page : std::uint8_t {
        Film,
        Series,
        Channel,
        Player,
        Watch,
        Discover,
        FreePlaylists,
        SettingsSection,
        ProfilePicker,
        MyLists,
        Collections,
        Collection,
        EditedChannels,
        SetupAgain,
        Licenses,
        Shaders
    };
    Q_ENUM(Page)

    explicit Navigator(RouteEnv env, QObject *parent = nullptr);

    // What routing reads of the state from now on; tests give their own state objects.
    void setRoute(RouteEnv env) { m_env = std::move(env); }

    [[nodiscard]] QQuickItem *stack() const { return m_stack; }
    void setStack(QQuickItem *stack);

    // An item's page, or a live channel played. True when a page opened; false when the
    // debounce refused it or the item cannot play (a notice says so).
    bool openItem(const MediaItemPtr &item, const MediaList &queue = {});
    // The page about an item: a film's, a series' or a channel's.
    bool openDetails(const MediaItemPtr &item);
    // Plays a film or an episode in the player or on the watch page, as the settings say.
    bool play(const MediaItemPtr &item, std::optional<qint64> atMs, const PlayChoices &choices = {},
              const QList<WatchEpisode> &episodes = {}, const MediaItemPtr &series = {});
    // Plays a past programme in the full-screen player; `replace` swaps out the page on top.
    bool openCatchUp(const MediaItemPtr &channel, const Programme &programme, bool replace = false);
    // The full-screen player, whatever the settings say. The caller has let the navigation guard
    // and the item's address decide already. Needs an item or a session.
    bool openPlayer(const PlayerPage &page);
    // A page that shows no item.
    Q_INVOKABLE bool openDiscover();
    Q_INVOKABLE bool openFreePlaylists();
    // A settings section's page under a bar with its title; the English texts are translated
    // by the page.
    bool openSettingsSection(int section, const QString &title, const QString &subtitle);
    // "Who's watching?" as a page, closed once a profile is chosen.
    bool openProfilePicker();
    // The user's lists: My list and the collections with their own order; every collection;
    // one collection's titles; the channels the user renamed, hid or pinned.
    Q_INVOKABLE bool openMyLists();
    Q_INVOKABLE bool openCollections();
    Q_INVOKABLE bool openCollection(const QString &name);
    Q_INVOKABLE bool openEditedChannels();
    // The first-run steps again, closed by their last step or by skipping them.
    Q_INVOKABLE bool openSetupAgain();
    // The libraries the program links and their licences, under the version text.
    Q_INVOKABLE bool openLicenses(const QString &version);
    // The picture shaders: switch them, order them, add the user's own.
    Q_INVOKABLE bool openShaders();
    // Closes the page on top; false when only the first screen is left.
    Q_INVOKABLE bool back();
    // The page on top; null when there is no stack.
    [[nodiscard]] QQuickItem *top() const;
    // Closes `page` and every page above it; false when it is not on the stack.
    bool close(QQuickItem *page);

    // Whether the stack has a view for the page: the tests check every page.
    [[nodiscard]] bool hasView(Page page) const;
    // Puts a page on the stack with the arguments its view reads as `args`; false when there is
    // no stack or no view for the page.
    bool push(Page page, const QVariantMap &args, bool replace = false);

Q_SIGNALS:
    void stackChanged();

private:
    [[nodiscard]] bool playable(const MediaItem &item) const;
    // The full-screen player unless the route says otherwise; a navigator without state has it.
    [[nodiscard]] bool usePlayer() const;

    RouteEnv m_env;
    QPointer<QQuickItem> m_stack;
};

} // namespace brintle
