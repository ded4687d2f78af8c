// AppState: the current profile's own lists.
#include "state/app_state.h"

#include "services/diagnostics/detach.h"
#include "services/sync/sync_policy.h"
#include "state/settings_state.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace brintle {

namespace {

// Hands the model a new list object only when the items are others, so that it keeps its place.
void showIn(MediaListModel &model, MediaList items)
{
    // The form with four iterators compares the lengths too, so a list that only grew or shrank
    // counts as changed.
    const MediaList &current = *model.list();
    if (std::equal(items.begin(), items.end(), current.begin(), current.end()))
        return;
    model.setList(makeList(std::move(items)));
}

} // namespace

// Updates the favorites and recents models before changed() goes out, so that its handlers find
// them current. m_announcing counts the nesting: when a handler calls notify() again it runs 1, 2,
// 1, 0, and releaseReplaced() is called once, at 0.
void AppState::notify()
{
    showIn(m_favoriteModel, m_lists.favoriteItems());
    showIn(m_recentModel, m_lists.recents());
    // A handler may announce again: the old library goes only after the outermost announcement.
    ++m_announcing;
    Q_EMIT changed();
    if (--m_announcing == 0)
        releaseReplaced();
}

// m_announced holds the catalog of the last completed announcement. While it is still the loaded
// one, nothing was replaced. Otherwise the views drop what is outdated first, then the spent parts
// and the old catalog go to m_release, and the current catalog takes its place in m_announced.
void AppState::releaseReplaced()
{
    if (m_announced == m_libraryLoad.catalog())
        return;
    m_views.releaseOutdated();
    m_release.release(m_libraryLoad.takeSpent());
    m_release.release(std::exchange(m_announced, m_libraryLoad.catalog()));
}

// An item with src belongs to the saved source of that name, one without it to the active source.
// If no source is found, the result is an empty string.
QString AppState::passwordOf(const MediaItem &item) const
{
    std::optional<Source> source;
    if (item.src)
        source = m_sourceBook.savedSource(*item.src);
    else if (hasActive())
        source = m_libraryLoad.active();
    return source ? SourceSecrets::storedPassword(*source) : QString();
}

// Finds the password for each address by its host among the saved sources. An address without a
// host, or one that no source can fill, is returned unchanged.
void AppState::fillRecentPasswords()
{
    const std::vector<Source> &saved = m_sourceBook.sources();
    m_lists.fillRecentPasswords([&saved](const QString &address) {
        const QString host = SourceSecrets::normalizedHost(address);
        if (host.isEmpty())
            return address;
        for (const Source &source : saved) {
            const QString password = SourceSecrets::storedPassword(source);
            // A password goes only into an address on its own host; without this comparison it
            // could end up in a request to another server.
            if (password.isEmpty() || SourceSecrets::passwordHost(source) != host)
                continue;
            // An Xtream source keeps its user in a field; for the others it is taken from the
            // address.
            const QString user = source.type == SourceType::xtream ? source.user : SyncPolicy::addressUser(source.url);
            QString filled = SyncPolicy::fillKnownPassword(address, user, password);
            // An unchanged address means that this source filled nothing, so the next one on the
            // same host gets its turn.
            if (filled != address)
                return filled;
        }
        return address;
    });
}

void AppState::toggleFavorite(const MediaItem &item)
{
    m_lists.toggleFavorite(item);
    notify();
}

void AppState::moveFavorite(const QString &key, int steps, bool toTop)
{
    if (m_lists.moveFavorite(key, steps, toTop))
        notify();
}

void AppState::clearFavorites()
{
    m_lists.clearFavorites();
    notify();
}

void AppState::markWatched(const MediaItemPtr &item)
{
    m_lists.markWatched(item);
    // What was just watched can alter continueWatching(), which the platform's row is published
    // from. This only starts a timer; the publishing comes later.
    watchNextSoon();
    notify();
}

void AppState::clearRecents()
{
    m_lists.clearRecents();
    watchNextSoon();
    notify();
}

void AppState::rememberSearch(const QString &text)
{
    if (m_lists.rememberSearch(text))
        notify();
}

void AppState::clearSearches()
{
    m_lists.clearSearches();
    notify();
}

// Ends early when the lists report that nothing was stored, so neither the row nor the views are
// bothered. With notifyAfter false the position is stored without an announcement.
void AppState::savePosition(const MediaItem &item, std::chrono::milliseconds position,
                            std::chrono::milliseconds duration, bool notifyAfter)
{
    if (!m_lists.savePosition(item, position.count(), duration.count()))
        return;
    watchNextSoon();
    // The announcement waits for the event loop, so handlers do not run inside the caller. With
    // this object as context, it lapses if the object is destroyed first.
    if (notifyAfter)
        QTimer::singleShot(0, this, [this] { notify(); });
}

std::optional<std::chrono::milliseconds> AppState::resumeFor(const MediaItem &item) const
{
    const auto position = m_lists.resumeFor(item);
    if (!position)
        return std::nullopt;
    return std::chrono::milliseconds(*position);
}

void AppState::setWatched(const MediaList &items, bool watched)
{
    m_lists.setWatched(items, watched);
    watchNextSoon();
    notify();
}

void AppState::clearPositions()
{
    m_lists.clearPositions();
    watchNextSoon();
    notify();
}

void AppState::removePosition(const MediaItem &item)
{
    if (!m_lists.removePosition(item))
        return;
    watchNextSoon();
    notify();
}

QStringList AppState::collectionNames() const
{
    QStringList names;
    for (const auto &collection : m_lists.collections())
        names.append(collection.first);
    return names;
}

bool AppState::createCollection(const QString &name)
{
    if (!m_lists.createCollection(name))
        return false;
    notify();
    return true;
}

bool AppState::renameCollection(const QString &oldName, const QString &newName)
{
    if (!m_lists.renameCollection(oldName, newName))
        return false;
    notify();
    return true;
}

void AppState::deleteCollection(const QString &name)
{
    if (m_lists.deleteCollection(name))
        notify();
}

void AppState::toggleInCollection(const QString &name, const MediaItem &item)
{
    if (m_lists.toggleInCollection(name, item))
        notify();
}

void AppState::moveInCollection(const QString &name, const QString &key, int steps, bool toTop)
{
    if (m_lists.moveInCollection(name, key, steps, toTop))
        notify();
}

void AppState::rememberIntro(const QString &seriesKey, const IntroWindow &window)
{
    m_lists.rememberIntro(seriesKey, window);
}

void AppState::skipForDeck(const MediaItem &item)
{
    m_lists.skipForDeck(item);
    notify();
}

void AppState::clearDeckSkips()
{
    m_lists.clearDeckSkips();
    notify();
}

// Each call starts the timer afresh, which gathers a burst into one publication. With a delay of
// 3000 ms, changes at 0, 1000 and 2000 ms lead to a single timeout at 5000 ms.
void AppState::watchNextSoon()
{
    if (!m_watchNext->available())
        return;
    m_watchNextTimer.start();
}

QCoro::Task<> AppState::publishWatchNext()
{
    if (!m_watchNext->available())
        co_return;
    const bool row = m_settings ? m_settings->watchNextRow() : true;
    // The sink is shared, so it outlives this object while it publishes.
    const std::shared_ptr<WatchNextSink> sink = m_watchNext;
    // With the row switched off an empty list is published instead of nothing, so that the sink
    // learns that no entries are wanted.
    auto publishing = sink->publish(row ? m_lists.continueWatching() : ContinueList());
    co_await std::move(publishing);
}

QCoro::Task<> AppState::forgetProfile(QString profileId)
{
    m_lists.forgetProfile(profileId);
    co_return;
}

} // namespace brintle
