#pragma once

#include "models/media.h"
#include "services/catalog/channel_edits.h"
#include "services/guide/reminders.h"
#include "services/metadata/watch_next.h"
#include "services/playback/skip_memory.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brintle {

class PreferencesStore;
struct BackupData;

// One profile's own lists: favourites, recently played, searches, resume positions and
// durations, watched marks, collections, learned intros, deck skips, and the stored channel
// edits and reminders whose operations live elsewhere. Every change is written at once under
// the profile's key; the owner announces it.
class PersonalLists
{
public:
    static constexpr int kMaxRecents = 20;
    static constexpr int kMaxSearches = 8;
    static constexpr int kMaxDurations = 3000;
    static constexpr qint64 kDeckSkipMs = 30LL * 24 * 3600 * 1000;

    // What the lists read from their owner.
    struct Context {
        // The shown item of a stored key: its own, or the channel a merged copy of it is shown
        // through; none when neither is shown.
        std::function<MediaItemPtr(const QString &)> byKey;
        // The copies merged into a shown channel.
        std::function<MediaList(const MediaItem &)> alternatesFor;
        // The password of the source an item plays from, when known; it never reaches the
        // stored recents.
        std::function<QString(const MediaItem &)> passwordOf;
        std::function<qint64()> nowMs;
    };
    using Collection = std::pair<QString, QStringList>;
    // A title of a list as shown, with the key it is stored under: a channel saved through a
    // merged copy is shown through the copy that leads, and moves and removals take the copy's key.
    struct Entry {
        QString key;
        MediaItemPtr item;
    };
    using Entries = std::vector<Entry>;

    PersonalLists(std::shared_ptr<PreferencesStore> prefs, Context context);

    [[nodiscard]] const QString &profileId() const { return m_profileId; }
    void setProfileId(const QString &id) { m_profileId = id; }
    // The stored key of a list of the current profile: the default profile's is the key itself.
    [[nodiscard]] QString k(const QString &key) const;

    // Reads every list of the current profile; damaged values are skipped as far as they go.
    void load();

    [[nodiscard]] const QStringList &favorites() const { return m_favorites; }
    [[nodiscard]] bool isFavorite(const MediaItem &item) const;
    void toggleFavorite(const MediaItem &item);
    [[nodiscard]] MediaList favoriteItems() const;
    [[nodiscard]] Entries favoriteEntries() const;
    bool moveFavorite(const QString &key, int steps, bool toTop);
    void clearFavorites();

    // The list with the key moved by steps, counting only visible keys; none when it stays.
    [[nodiscard]] static std::optional<QStringList> moved(const QStringList &keys, const QString &key, int steps,
                                                          bool toTop, const QSet<QString> *visible = nullptr);

    [[nodiscard]] const MediaList &recents() const { return m_recents; }
    void markWatched(const MediaItemPtr &item);
    void clearRecents();
    [[nodiscard]] bool isStarted(const MediaItem &item) const;
    // Gives the recents back the passwords taken out when they were stored: `fill` answers the
    // address with the password put back, or the address itself. True when one changed.
    bool fillRecentPasswords(const std::function<QString(const QString &)> &fill);

    [[nodiscard]] const QStringList &searches() const { return m_searches; }
    bool rememberSearch(const QString &text);
    void clearSearches();

    [[nodiscard]] const QHash<QString, qint64> &positions() const { return m_positions; }
    [[nodiscard]] const QHash<QString, qint64> &durations() const { return m_durations; }
    // Keys of the durations, least recently changed first.
    [[nodiscard]] const QStringList &durationOrder() const { return m_durationOrder; }
    [[nodiscard]] const QSet<QString> &watched() const { return m_watched; }
    // False when nothing was taken (a live item, a duration under a minute).
    bool savePosition(const MediaItem &item, qint64 positionMs, qint64 durationMs);
    [[nodiscard]] std::optional<qint64> resumeFor(const MediaItem &item) const;
    [[nodiscard]] std::optional<double> progressOf(const MediaItem &item) const;
    void setWatched(const MediaList &items, bool watched);
    [[nodiscard]] bool isWatched(const MediaItem &item) const { return m_watched.contains(item.key()); }
    void clearPositions();
    // Forgets one item's resume position; false when it had none.
    bool removePosition(const MediaItem &item);

    // In creation order.
    [[nodiscard]] const std::vector<Collection> &collections() const { return m_collections; }
    bool createCollection(const QString &name);
    bool renameCollection(const QString &oldName, const QString &newName);
    bool deleteCollection(const QString &name);
    bool toggleInCollection(const QString &name, const MediaItem &item);
    [[nodiscard]] MediaList collectionItems(const QString &name) const;
    [[nodiscard]] Entries collectionEntries(const QString &name) const;
    bool moveInCollection(const QString &name, const QString &key, int steps, bool toTop);

    [[nodiscard]] const QHash<QString, IntroWindow> &introSkips() const { return m_introSkips; }
    void rememberIntro(const QString &seriesKey, const IntroWindow &window);

    [[nodiscard]] const QHash<QString, qint64> &deckSkips() const { return m_deckSkips; }
    void skipForDeck(const MediaItem &item);
    [[nodiscard]] QSet<QString> deckSkippedKeys() const;
    void clearDeckSkips();

    [[nodiscard]] ContinueList continueWatching() const;

    // Stored here so that a profile's lists load together; changed by their own parts.
    [[nodiscard]] ChannelEdits &channelEdits() { return m_channelEdits; }
    [[nodiscard]] const ChannelEdits &channelEdits() const { return m_channelEdits; }
    [[nodiscard]] ReminderList &reminders() { return m_reminders; }
    [[nodiscard]] const ReminderList &reminders() const { return m_reminders; }

    // A recent item as stored and backed up: its address without the source's password.
    [[nodiscard]] Json recentJson(const MediaItem &item) const;
    // Adds a backup's favourites, watched marks, recents and collections to these lists, and
    // its positions over these; nothing is removed and the recents have no limit here. Writes
    // each of them.
    void merge(const BackupData &backup);

    // Removes every stored list of another profile, deleted by the user.
    void forgetProfile(const QString &profileId);

private:
    void clear();
    void readChannelEdits();
    void readIntroSkips();
    void readDeckSkips();
    void readCollections();
    void readPositions();
    void readDurations();
    void readReminders();
    void readRecents();

    void writeFavorites();
    void writeRecents();
    void writeSearches();
    void writePositions();
    void writeDurations();
    void writeWatched();
    void writeCollections();
    void writeIntroSkips();
    void writeDeckSkips();
    void remove(const QString &key);
    [[nodiscard]] std::optional<QString> storedText(const QString &key) const;
    [[nodiscard]] std::vector<Collection>::iterator findCollection(const QString &name);
    [[nodiscard]] std::vector<Collection>::const_iterator findCollection(const QString &name) const;
    // The stored keys resolved in the shown catalog, in stored order: keys without an item left
    // out, a channel reached through several of its copies listed once, at its first key.
    [[nodiscard]] Entries resolve(const QStringList &keys) const;
    // The item's key and, for a channel, the keys of the copies merged into it.
    [[nodiscard]] QSet<QString> copyKeys(const MediaItem &item) const;
    void putDuration(const QString &key, qint64 durationMs);

    std::shared_ptr<PreferencesStore> m_prefs;
    Context m_context;
    QString m_profileId;

    QStringList m_favorites;
    QSet<QString> m_favoriteSet;
    MediaList m_recents;
    QStringList m_searches;
    QHash<QString, qint64> m_positions;
    QHash<QString, qint64> m_durations;
    QStringList m_durationOrder;
    QSet<QString> m_watched;
    std::vector<Collection> m_collections;
    QHash<QString, IntroWindow> m_introSkips;
    QHash<QString, qint64> m_deckSkips;
    ChannelEdits m_channelEdits;
    ReminderList m_reminders;
};

} // namespace brintle
