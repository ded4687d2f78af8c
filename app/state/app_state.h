#pragma once

#include "models/media.h"
#include "services/guide/xmltv.h"
#include "state/source_book.h"
#include "state/source_loader.h"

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
class XtreamClient;

struct AppStateOptions {
    LoaderOptions loader;
    // Wall clock for the age of a saved library; empty: the system's.
    std::function<QDateTime()> clock;
};

// The central state: the user's sources, the active one and its loaded library. Every operation
// that changes what is shown announces it once, at its end, through `changed`.
//
// Activations may overlap (a quiet refresh and the user's choice of another source, or two quick
// choices): each one takes a new serial number, and one whose number is no longer the latest
// when its load ends changes nothing. Signing out and removing the active source end the
// running activation the same way.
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
    [[nodiscard]] const std::optional<Source> &active() const { return m_active; }
    [[nodiscard]] bool hasActive() const { return m_active.has_value(); }
    [[nodiscard]] QString activeName() const { return m_active ? m_active->name : QString(); }
    [[nodiscard]] const CatalogPtr &catalog() const { return m_catalog; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] const std::optional<QDateTime> &savedAt() const { return m_savedAt; }
    [[nodiscard]] const std::optional<QString> &refreshError() const { return m_refreshError; }
    [[nodiscard]] const std::shared_ptr<XtreamClient> &client() const { return m_client; }
    [[nodiscard]] const QStringList &extraSources() const { return m_sourceBook.extraSources(); }
    [[nodiscard]] const QHash<QString, std::shared_ptr<XtreamClient>> &extraClients() const { return m_extraClients; }
    [[nodiscard]] const std::map<QString, QString> &extraErrors() const { return m_extraErrors; }
    [[nodiscard]] const QStringList &extraGuideUris() const { return m_extraGuideUris; }
    [[nodiscard]] QString loadErrorText() const { return m_loadError.value_or(QString()); }
    [[nodiscard]] QString refreshErrorText() const { return m_refreshError.value_or(QString()); }

    [[nodiscard]] const QString &profileId() const { return m_profileId; }
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool guideLoaded() const { return m_guideLoaded; }
    [[nodiscard]] const XmltvDataPtr &guide() const { return m_guide; }

Q_SIGNALS:
    void changed();

private:
    struct ShownSettings {
        bool hideAdult = false;
        bool sortAz = false;
        bool hideDead = false;
        bool mergeDuplicates = false;
        bool operator==(const ShownSettings &) const = default;
    };
    struct TakenExtra {
        QString name;
        LoadResult result;
    };

    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] std::shared_ptr<XtreamClient> clientOf(const MediaItem &item) const;
    // Raises the activation serial: any activation still running is dropped when its load ends.
    quint64 supersede() { return ++m_activation; }
    [[nodiscard]] bool superseded(quint64 serial) const { return serial != m_activation; }
    // No active source any more: a load still running is dropped and nothing is shown.
    void dropActive();

    void showLibrary(LoadResult main, std::vector<TakenExtra> extras);
    QCoro::Task<> startActivation(Source source);
    QCoro::Task<> refresh(Source source);
    QCoro::Task<> fillSecrets();
    void notify() { Q_EMIT changed(); }

    // Filled by the personal lists, guide, reminders and live check operations.
    void loadPersonal();
    void loadDead();
    QCoro::Task<> rescheduleReminders();

    AppStateOptions m_options;
    SourceBook m_sourceBook;

    std::optional<Source> m_active;
    CatalogPtr m_catalog;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_refreshing = false;
    std::optional<QDateTime> m_savedAt;
    std::optional<QString> m_refreshError;
    std::shared_ptr<XtreamClient> m_client;
    QHash<QString, std::shared_ptr<XtreamClient>> m_extraClients;
    std::map<QString, QString> m_extraErrors;
    QStringList m_extraGuideUris;
    quint64 m_activation = 0;

    SettingsState *m_settings = nullptr;
    ShownSettings m_shownSettings;
    ProfilesState *m_profiles = nullptr;
    QString m_profileId;
    bool m_kids = false;
    int m_generation = 0;

    bool m_guideLoaded = false;
    XmltvDataPtr m_guide;
};

} // namespace brintle
