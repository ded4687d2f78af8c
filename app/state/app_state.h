#pragma once

#include "services/memory/background_release.h"
#include "services/metadata/tmdb.h"
#include "services/metadata/watch_next.h"
#include "state/channel_editing.h"
#include "state/guide_book.h"
#include "state/library_load.h"
#include "state/live_check.h"
#include "state/media_list_model.h"
#include "state/personal_lists.h"
#include "state/poster_cache.h"
#include "state/provider_details.h"
#include "state/reminder_book.h"
#include "state/shown_views.h"
#include "state/source_book.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class PreferencesStore;
class ProfilesState;
class SecureKeyStore;
class SettingsState;

struct AppStateOptions {
    LoaderOptions loader;
    // Wall clock for the age of a saved library and the deck skips; empty: the system's.
    std::function<QDateTime()> clock;
    // The platform's "watch next" row; empty: none, as on the desktop.
    std::shared_ptr<WatchNextSink> watchNext;
    // A burst of changes to what the user is watching publishes once, this long after the last.
    std::chrono::milliseconds watchNextDelay{3000};
    GuideOptions guide;
    int shortGuideLimit = ProviderDetails::kShortGuideLimit;
    PosterOptions posters;
    // Scheme and host of the metadata service and of its images.
    QString metadataHost = QStringLiteral("https://api.themoviedb.org");
    QString metadataImageHost = QStringLiteral("https://image.tmdb.org");
    std::chrono::milliseconds metadataLimit = TmdbService::defaultTimeout;
    // The live check's probe limit and how often it announces its progress.
    LiveCheckOptions liveCheck;
    // How often the reminder watch looks for a due reminder.
    std::chrono::milliseconds reminderWatch = ReminderBook::kWatchInterval;
};

// The central state: the user's sources, the active one and its loaded library, the library as
// shown and the current profile's own lists. Every operation that changes what is shown
// announces it once, at its end, through `changed`.
//
// It is the face QML and the other state objects see, over plain parts that each keep one
// concern: SourceBook the saved sources, LibraryLoad the active one and its library, ShownViews
// the shown catalog and the views derived from it, PersonalLists the profile's lists, GuideBook
// the programme guide, ProviderDetails what the player API tells about single items,
// PosterCache the posters found for titles without one, ChannelEditing the profile's channel
// edits, LiveCheck the live checks and their marks and ReminderBook the reminders' banner and
// notifications. A new
// concern comes as a new part, not as more members here. Signing out and removing the active
// source end a running activation as a newer activation would.
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed FINAL)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed FINAL)
    Q_PROPERTY(QString refreshError READ refreshErrorText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY changed FINAL)
    Q_PROPERTY(QString activeName READ activeName NOTIFY changed FINAL)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY changed FINAL)
    Q_PROPERTY(int generation READ generation NOTIFY changed FINAL)
    Q_PROPERTY(bool animeVisible READ animeVisible NOTIFY changed FINAL)
    Q_PROPERTY(int animeCount READ animeCount NOTIFY changed FINAL)
    Q_PROPERTY(bool marvikVisible READ marvikVisible NOTIFY changed FINAL)
    Q_PROPERTY(QStringList searches READ searches NOTIFY changed FINAL)
    Q_PROPERTY(QStringList collectionNames READ collectionNames NOTIFY changed FINAL)
    Q_PROPERTY(bool guideLoading READ guideLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool guideLoaded READ guideLoaded NOTIFY changed FINAL)
    Q_PROPERTY(QString guideError READ guideErrorText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasGuideSource READ hasGuideSource NOTIFY changed FINAL)
    Q_PROPERTY(bool canResolvePosters READ canResolvePosters NOTIFY changed FINAL)
    Q_PROPERTY(brintle::MediaListModel *favoriteModel READ favoriteModel CONSTANT FINAL)
    Q_PROPERTY(brintle::MediaListModel *recentModel READ recentModel CONSTANT FINAL)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed FINAL)
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY changed FINAL)
    Q_PROPERTY(bool checking READ checking NOTIFY changed FINAL)
    Q_PROPERTY(int checkDone READ checkDone NOTIFY changed FINAL)
    Q_PROPERTY(int checkTotal READ checkTotal NOTIFY changed FINAL)
    Q_PROPERTY(int checkDead READ checkDead NOTIFY changed FINAL)
    Q_PROPERTY(QString notificationPayload READ notificationPayloadText NOTIFY changed FINAL)

public:
    AppState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
             AppStateOptions options = {}, QObject *parent = nullptr);
    ~AppState() override;

    // Take the other state objects this one reads. The boot connects their changes to
    // onSettingsChanged and onProfilesChanged (the settings' own overlay first).
    void bindSettings(SettingsState *settings);
    void bindProfiles(ProfilesState *profiles);
    // Re-filters when a setting that changes what is shown changed.
    void onSettingsChanged();
    // Reads the profile's lists after a switch; re-filters on a switch or a new kids flag.
    void onProfilesChanged();
    // Reads the saved sources and starts loading the active one without waiting for it.
    // Throws PreferencesError when the preferences cannot be read.
    QCoro::Task<> init();
    // Reads the sources again after a sync wrote the preferences.
    void reloadFromPrefs();

    QCoro::Task<> addSource(Source source);
    QCoro::Task<> activate(Source source, bool quiet = false);
    // Shows the saved copy and refreshes it quietly; false when there is no saved copy.
    QCoro::Task<bool> activateFromSaved(Source source);
    QCoro::Task<> setSourcePassword(Source source, QString password);
    QCoro::Task<> removeSource(Source source);
    QCoro::Task<> setExtraSource(QString name, bool on);
    void signOut();
    [[nodiscard]] static bool sourceNeedsPassword(const Source &source);
    [[nodiscard]] int sourceCount() const;

    [[nodiscard]] const std::vector<Source> &sources() const { return m_sourceBook.sources(); }
    [[nodiscard]] const std::optional<Source> &active() const { return m_libraryLoad.active(); }
    [[nodiscard]] bool hasActive() const { return active().has_value(); }
    [[nodiscard]] QString activeName() const { return hasActive() ? active()->name : QString(); }
    [[nodiscard]] const CatalogPtr &catalog() const { return m_libraryLoad.catalog(); }
    [[nodiscard]] bool loading() const { return m_libraryLoad.loading(); }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_libraryLoad.loadError(); }
    [[nodiscard]] bool refreshing() const { return m_libraryLoad.refreshing(); }
    [[nodiscard]] const std::optional<QDateTime> &savedAt() const { return m_libraryLoad.savedAt(); }
    [[nodiscard]] const std::optional<QString> &refreshError() const { return m_libraryLoad.refreshError(); }
    [[nodiscard]] const std::shared_ptr<XtreamClient> &client() const { return m_libraryLoad.client(); }
    [[nodiscard]] const QStringList &extraSources() const { return m_sourceBook.extraSources(); }
    [[nodiscard]] const QHash<QString, std::shared_ptr<XtreamClient>> &extraClients() const
    {
        return m_libraryLoad.extraClients();
    }
    [[nodiscard]] const std::map<QString, QString> &extraErrors() const { return m_libraryLoad.extraErrors(); }
    [[nodiscard]] const QStringList &extraGuideUris() const { return m_libraryLoad.extraGuideUris(); }
    // Where a replaced library and its views are freed, off the interface's thread; waiting on it
    // (flush) returns once all of that is gone.
    [[nodiscard]] BackgroundRelease &release() { return m_release; }
    [[nodiscard]] QString loadErrorText() const { return loadError().value_or(QString()); }
    [[nodiscard]] QString refreshErrorText() const { return refreshError().value_or(QString()); }

    [[nodiscard]] const QString &profileId() const { return m_lists.profileId(); }
    [[nodiscard]] int generation() const { return m_generation; }

    // The programme guide of the library, loaded on demand; a guide counts as loaded on the
    // local day it was loaded.
    [[nodiscard]] const XmltvDataPtr &guide() const { return m_guideBook.guide(); }
    [[nodiscard]] bool guideLoading() const { return m_guideBook.loading(); }
    [[nodiscard]] bool guideLoaded() const { return m_guideBook.loaded(); }
    [[nodiscard]] const std::optional<QString> &guideError() const { return m_guideBook.error(); }
    [[nodiscard]] QString guideErrorText() const { return guideError().value_or(QString()); }
    // The active source's guide address first, then those of the extra sources.
    [[nodiscard]] QStringList guideUris() const;
    [[nodiscard]] bool hasGuideSource() const { return !guideUris().isEmpty(); }
    QCoro::Task<> loadGuide(bool force = false);

    // The shown catalog and its derived views; each is computed when first read and kept until
    // what it was computed from is replaced.
    [[nodiscard]] const CatalogPtr &shown() { return m_views.shown(); }
    // How many times the shown catalog was built.
    [[nodiscard]] int shownBuilds() const { return m_views.builds(); }
    [[nodiscard]] MediaList alternatesFor(const MediaItem &item) { return m_views.alternatesFor(item); }
    [[nodiscard]] MediaItemPtr byKey(const QString &key) { return m_views.byKey(key); }
    [[nodiscard]] const SearchIndex &searchIndex() { return m_views.searchIndex(); }
    [[nodiscard]] QString liveCategoryName(const MediaItem &item) { return m_views.liveCategoryName(item); }
    [[nodiscard]] QString vodCategoryName(const MediaItem &item) { return m_views.vodCategoryName(item); }
    [[nodiscard]] MediaListPtr filterChannels(const MediaListPtr &channels) { return m_views.filterChannels(channels); }
    [[nodiscard]] const ChannelFilter &channelFilter() const { return m_views.channelFilter(); }
    void setChannelFilter(const ChannelFilter &filter);
    [[nodiscard]] const VodFilter &vodFilter(const QString &scope) const { return m_views.vodFilter(scope); }
    void setVodFilter(const QString &scope, const VodFilter &filter);
    [[nodiscard]] MediaListPtr filterVod(const QString &scope, const MediaListPtr &items)
    {
        return m_views.filterVod(scope, items);
    }
    [[nodiscard]] const LanguageCounts &languagesFor(const QString &scope) { return m_views.languagesFor(scope); }
    [[nodiscard]] const AnimeSelection &animeFor(MediaKind kind) { return m_views.animeFor(kind); }
    [[nodiscard]] int animeCount() { return m_views.animeCount(); }
    [[nodiscard]] bool animeVisible();
    [[nodiscard]] const std::optional<Recommendation> &recommendation();
    [[nodiscard]] bool marvikVisible() const;
    [[nodiscard]] QSet<QString> deadKeys() const { return m_views.deadKeys(); }
    [[nodiscard]] bool isDead(const MediaItem &item) const { return m_views.isDead(item); }
    [[nodiscard]] const QHash<QString, QSet<QString>> &deadStreams() const { return m_views.deadStreams(); }
    // The guide's programmes of a channel; empty until a guide is read.
    [[nodiscard]] ProgrammeListPtr programmesFor(const MediaItem &item) const;

    // What the player API tells about single items.
    [[nodiscard]] std::shared_ptr<XtreamClient> clientOf(const MediaItem &item) const
    {
        return m_libraryLoad.clientOf(item);
    }
    // A screen passes itself as caller: a request still waiting when it goes is never sent.
    [[nodiscard]] QCoro::Task<std::vector<EpgEntry>> epg(const MediaItem &channel, QPointer<QObject> caller = {})
    {
        return m_details.epg(channel, std::move(caller));
    }
    [[nodiscard]] const RequestGate &shortGuideGate() const { return m_details.shortGuideGate(); }
    [[nodiscard]] bool canCatchUp(const MediaItem &channel) const { return m_details.canCatchUp(channel); }
    [[nodiscard]] bool catchUpFor(const MediaItem &channel, const Programme &programme,
                                  const std::optional<QDateTime> &at = std::nullopt) const
    {
        return m_details.catchUpFor(channel, programme, at);
    }
    [[nodiscard]] std::optional<QString> catchUpUrl(const MediaItem &channel, const Programme &programme) const
    {
        return m_details.catchUpUrl(channel, programme);
    }
    [[nodiscard]] QCoro::Task<TmdbInfoPtr> providerInfo(const MediaItem &item) const
    {
        return m_details.providerInfo(item);
    }
    [[nodiscard]] QCoro::Task<std::vector<Episode>> episodes(const MediaItem &series) const
    {
        return m_details.episodes(series);
    }
    // A new metadata service client with the user's key ("" without settings).
    [[nodiscard]] TmdbService tmdb() const;
    [[nodiscard]] bool canResolvePosters() const;
    [[nodiscard]] QCoro::Task<std::optional<QString>> posterFor(const MediaItem &item)
    {
        return m_posters.posterFor(item);
    }
    [[nodiscard]] const PosterCache &posterCache() const { return m_posters; }

    // The current profile's lists. Each change is stored at once and announced.
    [[nodiscard]] bool isFavorite(const MediaItem &item) const { return m_lists.isFavorite(item); }
    void toggleFavorite(const MediaItem &item);
    [[nodiscard]] MediaList favoriteItems() const { return m_lists.favoriteItems(); }
    [[nodiscard]] const QStringList &favorites() const { return m_lists.favorites(); }
    void moveFavorite(const QString &key, int steps, bool toTop = false);
    void clearFavorites();

    [[nodiscard]] const MediaList &recents() const { return m_lists.recents(); }
    // The players call it when they start or switch to an item.
    void markWatched(const MediaItemPtr &item);
    void clearRecents();
    [[nodiscard]] bool isStarted(const MediaItem &item) const { return m_lists.isStarted(item); }

    [[nodiscard]] const QStringList &searches() const { return m_lists.searches(); }
    void rememberSearch(const QString &text);
    void clearSearches();

    // Called every few seconds during playback: announces only when asked, and then after the
    // current task, so that a player may call it from inside a rebuild.
    void savePosition(const MediaItem &item, std::chrono::milliseconds position, std::chrono::milliseconds duration,
                      bool notify = false);
    [[nodiscard]] std::optional<std::chrono::milliseconds> resumeFor(const MediaItem &item) const;
    [[nodiscard]] std::optional<double> progressOf(const MediaItem &item) const { return m_lists.progressOf(item); }
    [[nodiscard]] const QHash<QString, qint64> &positions() const { return m_lists.positions(); }
    [[nodiscard]] const QHash<QString, qint64> &durations() const { return m_lists.durations(); }
    [[nodiscard]] const QSet<QString> &watched() const { return m_lists.watched(); }
    void setWatched(const MediaList &items, bool watched);
    [[nodiscard]] bool isWatched(const MediaItem &item) const { return m_lists.isWatched(item); }
    void clearPositions();
    // Forgets where the item was left, as a play from its beginning does once it has started.
    void removePosition(const MediaItem &item);

    [[nodiscard]] const std::vector<PersonalLists::Collection> &collections() const { return m_lists.collections(); }
    [[nodiscard]] QStringList collectionNames() const;
    bool createCollection(const QString &name);
    bool renameCollection(const QString &oldName, const QString &newName);
    void deleteCollection(const QString &name);
    void toggleInCollection(const QString &name, const MediaItem &item);
    [[nodiscard]] MediaList collectionItems(const QString &name) const { return m_lists.collectionItems(name); }
    void moveInCollection(const QString &name, const QString &key, int steps, bool toTop = false);

    // The players read and learn a series' intro; learning it announces nothing.
    [[nodiscard]] const QHash<QString, IntroWindow> &introSkips() const { return m_lists.introSkips(); }
    void rememberIntro(const QString &seriesKey, const IntroWindow &window)
    {
        m_lists.rememberIntro(seriesKey, window);
    }

    void skipForDeck(const MediaItem &item);
    [[nodiscard]] QSet<QString> deckSkippedKeys() const { return m_lists.deckSkippedKeys(); }
    void clearDeckSkips();

    [[nodiscard]] ContinueList continueWatching() const { return m_lists.continueWatching(); }
    QCoro::Task<> publishWatchNext();
    // Removes the stored lists of a deleted profile; what is in memory stays.
    QCoro::Task<> forgetProfile(QString profileId);

    [[nodiscard]] const ChannelEdits &channelEdits() const { return m_lists.channelEdits(); }
    [[nodiscard]] const ReminderList &reminders() const { return m_lists.reminders(); }

    // Reminders of the current profile: an in-app banner while the application runs and a
    // system notification through the attached notifier. Adding answers whether the programme
    // has a reminder and whether the system may notify it; a programme that has started gets
    // none.
    QCoro::Task<ReminderBook::Added> addReminder(const MediaItem &channel, const Programme &programme);
    [[nodiscard]] bool hasReminder(const MediaItem &channel, const Programme &programme) const
    {
        return m_reminders.has(channel, programme);
    }
    QCoro::Task<> removeReminder(Reminder reminder);
    // Minutes before the start that a reminder is due.
    [[nodiscard]] int reminderLead() const;
    // Looks for a due reminder at every watch interval from now on.
    void startReminderWatch() { m_reminders.startWatch(); }
    void checkReminders() { m_reminders.check(); }
    [[nodiscard]] const std::optional<Reminder> &banner() const { return m_reminders.banner(); }
    Q_INVOKABLE void dismissBanner() { m_reminders.dismissBanner(); }
    void attachNotifier(std::shared_ptr<ReminderNotifier> notifier);
    [[nodiscard]] const std::shared_ptr<ReminderNotifier> &reminderNotifier() const { return m_reminders.notifier(); }
    // Schedules every reminder again, after a change of the lead among others.
    QCoro::Task<> rescheduleReminders() { return m_reminders.reschedule(); }
    // The channel of a chosen notification waits here until the interface opens it.
    void openFromNotification(const QString &payload);
    [[nodiscard]] const std::optional<QString> &notificationPayload() const
    {
        return m_reminders.notificationPayload();
    }
    [[nodiscard]] QString notificationPayloadText() const { return notificationPayload().value_or(QString()); }
    void setNotificationPayload(std::optional<QString> payload);
    [[nodiscard]] QString reminderBody(const Reminder &reminder) const { return m_reminders.body(reminder); }

    // The application half of a backup: sources without passwords and the current profile's
    // lists. Importing merges it into what is here and never removes anything; a value of the
    // wrong type throws RecordError before anything changed.
    [[nodiscard]] Json exportData() const;
    void importData(const Json &map);

    // The current profile's channel edits. Each change is stored at once and rebuilds what is
    // shown.
    [[nodiscard]] bool isPinned(const QString &key) const { return m_editing.isPinned(key); }
    void hideChannel(const MediaItem &item);
    void renameChannel(const MediaItem &item, const QString &name);
    void pinChannel(const MediaItem &item);
    void unpinChannel(const QString &key);
    void movePinned(const QString &key, int steps);
    void resetChannel(const QString &key);
    void resetAllChannelEdits();

    // Live checks of the active source: every live channel of the loaded library is probed and
    // those that do not answer are marked dead for the source.
    [[nodiscard]] bool canCheck() const;
    // Channels the last check of the active source covered.
    [[nodiscard]] int checkedCount() const;
    [[nodiscard]] const QHash<QString, int> &checkedCounts() const { return m_liveCheck.checkedCounts(); }
    [[nodiscard]] bool checking() const { return m_liveCheck.checking(); }
    [[nodiscard]] int checkDone() const { return m_liveCheck.done(); }
    [[nodiscard]] int checkTotal() const { return m_liveCheck.total(); }
    [[nodiscard]] int checkDead() const { return m_liveCheck.dead(); }
    // Ends when the check has ended; does nothing while one runs, without an active source or
    // without live channels. The result goes to the source active when it started.
    QCoro::Task<> checkLive();
    Q_INVOKABLE void cancelCheck() { m_liveCheck.cancel(); }
    // Forgets the active source's marks.
    Q_INVOKABLE void forgetCheck();

    [[nodiscard]] MediaListModel *favoriteModel() { return &m_favoriteModel; }
    [[nodiscard]] MediaListModel *recentModel() { return &m_recentModel; }

Q_SIGNALS:
    void changed();

private:
    // The filters that change what the library shows; a change of any of them is announced.
    struct ShownSettings {
        bool hideAdult = false;
        bool sortAz = false;
        bool hideDead = false;
        bool mergeDuplicates = false;
        bool operator==(const ShownSettings &) const = default;
    };
    [[nodiscard]] static ShownSettings shownSettingsOf(const SettingsState &settings);

    [[nodiscard]] QDateTime now() const;
    // No active source any more: a load still running is dropped and nothing is shown.
    void dropActive();
    QCoro::Task<> startActivation(Source source);
    QCoro::Task<> refresh(Source source);
    QCoro::Task<> fillSecrets();
    void notify();
    // After a new library was announced and everything shown let go of the old one: what is left
    // of it goes to the release thread, so that freeing it does not stall the interface.
    void releaseReplaced();
    // Data the shown catalog depends on changed outside its inputs.
    void bumpGeneration() { ++m_generation; }
    [[nodiscard]] ShownInputs shownInputs() const;
    [[nodiscard]] QString passwordOf(const MediaItem &item) const;
    // Puts the known passwords back into the recent items' addresses.
    void fillRecentPasswords();
    void watchNextSoon();

    // Reads the current profile's lists; announces nothing. The dead marks (loadDead) are the
    // channels the last live check found not answering, filled by the live checks.
    void loadPersonal();
    void loadDead();
    void saveDead();
    void saveChannelEdits();
    // The probes at once: fewer where a player API account is involved, whose servers limit
    // connections per account.
    [[nodiscard]] int checkWorkers() const;

    AppStateOptions m_options;
    // First in, last out: whatever the parts hand over is freed before the object is gone.
    BackgroundRelease m_release;

    // The parts, one per concern.
    SourceBook m_sourceBook;
    LibraryLoad m_libraryLoad;
    ShownViews m_views;
    PersonalLists m_lists;
    GuideBook m_guideBook;
    ProviderDetails m_details;
    PosterCache m_posters;
    ChannelEditing m_editing;
    LiveCheck m_liveCheck;
    ReminderBook m_reminders;

    std::shared_ptr<WatchNextSink> m_watchNext;
    QTimer m_watchNextTimer;
    MediaListModel m_favoriteModel;
    MediaListModel m_recentModel;

    // What the other state objects tell this one.
    SettingsState *m_settings = nullptr;
    ShownSettings m_shownSettings;
    ProfilesState *m_profiles = nullptr;
    bool m_kids = false;
    int m_generation = 0;
    // The loaded catalog as last announced: it keeps a replaced one alive until the screens have
    // let go of it.
    CatalogPtr m_announced;
    int m_announcing = 0;
};

} // namespace brintle
