#pragma once

#include "state/library_load.h"
#include "state/source_book.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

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
    // Wall clock for the age of a saved library; empty: the system's.
    std::function<QDateTime()> clock;
};

// The central state: the user's sources, the active one and its loaded library. Every operation
// that changes what is shown announces it once, at its end, through `changed`.
//
// It is the face QML and the other state objects see, over plain parts that each keep one
// concern: SourceBook the saved sources, LibraryLoad the active one and its library. A new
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

public:
    AppState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
             AppStateOptions options = {}, QObject *parent = nullptr);
    ~AppState() override;

    void bindSettings(SettingsState *settings);
    void bindProfiles(ProfilesState *profiles);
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
    [[nodiscard]] QString loadErrorText() const { return loadError().value_or(QString()); }
    [[nodiscard]] QString refreshErrorText() const { return refreshError().value_or(QString()); }

    [[nodiscard]] const QString &profileId() const { return m_profileId; }
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool guideLoaded() const { return m_libraryLoad.guideLoaded(); }
    [[nodiscard]] const XmltvDataPtr &guide() const { return m_libraryLoad.guide(); }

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

    [[nodiscard]] QDateTime now() const;
    // No active source any more: a load still running is dropped and nothing is shown.
    void dropActive();
    QCoro::Task<> startActivation(Source source);
    QCoro::Task<> refresh(Source source);
    QCoro::Task<> fillSecrets();
    void notify() { Q_EMIT changed(); }

    // Filled by the personal lists, guide, reminders and live check operations. The dead marks
    // (loadDead) are the channels the last live check found not answering.
    void loadPersonal();
    void loadDead();
    QCoro::Task<> rescheduleReminders();

    AppStateOptions m_options;

    // The parts, one per concern.
    SourceBook m_sourceBook;
    LibraryLoad m_libraryLoad;

    // What the other state objects tell this one.
    SettingsState *m_settings = nullptr;
    ShownSettings m_shownSettings;
    ProfilesState *m_profiles = nullptr;
    QString m_profileId;
    bool m_kids = false;
    int m_generation = 0;
};

} // namespace brintle
