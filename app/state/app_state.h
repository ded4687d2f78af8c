#pragma once

#include "services/memory/background_release.h"
#include "state/app_state_options.h"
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
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace brintle {

class PreferencesStore;
class ProfilesState;
class SecureKeyStore;
class SettingsState;

// The central state: the user's sources, the active one and its loaded library, the library as
// shown and the current profile's own lists; every operation that changes what is shown announces
// it once, at its end, through `changed`. A thin face over plain parts, one per concern: readers
// reach a part through its accessor (`app->views().shown()`); what must be stored or announced
// goes through a function here. A new concern comes as a new part, not as more members here.
// Signing out and removing the active source end a running activation as a newer one would.
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed FINAL)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY changed FINAL)
    Q_PROPERTY(QString activeName READ activeName NOTIFY changed FINAL)
    Q_PROPERTY(int generation READ generation NOTIFY changed FINAL)
    Q_PROPERTY(brintle::MediaListModel *favoriteModel READ favoriteModel CONSTANT FINAL)
    Q_PROPERTY(brintle::MediaListModel *recentModel READ recentModel CONSTANT FINAL)

public:
    AppState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
             AppStateOptions options = {}, QObject *parent = nullptr);
    ~AppState() override;

    // The saved sources; the active one and its library; the shown catalog and its views, each
    // computed when first read and kept until what it came from is replaced; the profile's lists;
    // the programme guide, loaded on demand and counted loaded on the local day it was loaded;
    // what the player API tells of single items (a screen passes itself as the caller of `epg`:
    // a request still waiting when it goes is never sent); the posters found for titles without
    // one; the channel edits, each change stored at once and announced; the live checks and their
    // dead marks; the reminders, their banner and system notifications, each change announced.
    [[nodiscard]] const SourceBook &sourceBook() const { return m_sourceBook; }
    [[nodiscard]] const LibraryLoad &library() const { return m_libraryLoad; }
    [[nodiscard]] ShownViews &views() { return m_views; }
    [[nodiscard]] const ShownViews &views() const { return m_views; }
    [[nodiscard]] const PersonalLists &lists() const { return m_lists; }
    [[nodiscard]] const GuideBook &guideBook() const { return m_guideBook; }
    [[nodiscard]] ProviderDetails &details() { return m_details; }
    [[nodiscard]] const ProviderDetails &details() const { return m_details; }
    [[nodiscard]] PosterCache &posters() { return m_posters; }
    [[nodiscard]] const PosterCache &posters() const { return m_posters; }
    [[nodiscard]] ChannelEditing &editing() { return m_editing; }
    [[nodiscard]] const ChannelEditing &editing() const { return m_editing; }
    [[nodiscard]] LiveCheck &liveCheck() { return m_liveCheck; }
    [[nodiscard]] const LiveCheck &liveCheck() const { return m_liveCheck; }
    [[nodiscard]] ReminderBook &reminderBook() { return m_reminders; }
    [[nodiscard]] const ReminderBook &reminderBook() const { return m_reminders; }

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
    [[nodiscard]] int sourceCount() const;
    [[nodiscard]] bool hasActive() const { return m_libraryLoad.active().has_value(); }
    [[nodiscard]] QString activeName() const;
    // Where a replaced library and its views are freed, off the interface's thread; waiting on it
    // (flush) returns once all of that is gone.
    [[nodiscard]] BackgroundRelease &release() { return m_release; }
    [[nodiscard]] int generation() const { return m_generation; }

    // The active source's guide address first, then those of the extra sources.
    [[nodiscard]] QStringList guideUris() const;
    QCoro::Task<> loadGuide(bool force = false);
    // The guide's programmes of a channel; empty until a guide is read.
    [[nodiscard]] ProgrammeListPtr programmesFor(const MediaItem &item) const;

    void setChannelFilter(const ChannelFilter &filter);
    void setVodFilter(const QString &scope, const VodFilter &filter);
    [[nodiscard]] bool animeVisible();
    [[nodiscard]] const std::optional<Recommendation> &recommendation();
    [[nodiscard]] bool marvikVisible() const;

    // A new metadata service client with the user's key ("" without settings).
    [[nodiscard]] TmdbService tmdb() const;
    [[nodiscard]] bool canResolvePosters() const;

    // The current profile's lists. Each change is stored at once and announced.
    void toggleFavorite(const MediaItem &item);
    void moveFavorite(const QString &key, int steps, bool toTop = false);
    void clearFavorites();
    // The players call it when they start or switch to an item.
    void markWatched(const MediaItemPtr &item);
    void clearRecents();
    void rememberSearch(const QString &text);
    void clearSearches();

    // Called every few seconds during playback: announces only when asked, and then after the
    // current task, so that a player may call it from inside a rebuild.
    void savePosition(const MediaItem &item, std::chrono::milliseconds position, std::chrono::milliseconds duration,
                      bool notify = false);
    [[nodiscard]] std::optional<std::chrono::milliseconds> resumeFor(const MediaItem &item) const;
    void setWatched(const MediaList &items, bool watched);
    void clearPositions();
    // Forgets where the item was left, as a play from its beginning does once it has started.
    void removePosition(const MediaItem &item);

    [[nodiscard]] QStringList collectionNames() const;
    bool createCollection(const QString &name);
    bool renameCollection(const QString &oldName, const QString &newName);
    void deleteCollection(const QString &name);
    void toggleInCollection(const QString &name, const MediaItem &item);
    void moveInCollection(const QString &name, const QString &key, int steps, bool toTop = false);

    // The players learn a series' intro; learning it is stored and announces nothing.
    void rememberIntro(const QString &seriesKey, const IntroWindow &window);
    void skipForDeck(const MediaItem &item);
    void clearDeckSkips();

    QCoro::Task<> publishWatchNext();
    // Removes the stored lists of a deleted profile; what is in memory stays.
    QCoro::Task<> forgetProfile(QString profileId);
    // Minutes before the start that a reminder is due.
    [[nodiscard]] int reminderLead() const;

    // The application half of a backup: sources without passwords and the current profile's
    // lists. Importing merges it into what is here and never removes anything; a value of the
    // wrong type throws RecordError before anything changed.
    [[nodiscard]] Json exportData() const;
    void importData(const Json &map);

    // Live checks: every live channel of the active source is probed and those that do not answer
    // are marked dead for the source it started with. checkLive does nothing while one runs or with
    // nothing to probe; checkedCount is how many the last check covered; forgetCheck drops the marks.
    [[nodiscard]] bool canCheck() const;
    [[nodiscard]] int checkedCount() const;
    QCoro::Task<> checkLive();
    Q_INVOKABLE void forgetCheck();

    [[nodiscard]] MediaListModel *favoriteModel() { return &m_favoriteModel; }
    [[nodiscard]] MediaListModel *recentModel() { return &m_recentModel; }

Q_SIGNALS:
    void changed();

private:
    // What QML reads of the library's load.
    [[nodiscard]] bool isLoading() const { return m_libraryLoad.loading(); }
    [[nodiscard]] bool isRefreshing() const { return m_libraryLoad.refreshing(); }
    [[nodiscard]] QString loadErrorText() const { return m_libraryLoad.loadError().value_or(QString()); }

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
