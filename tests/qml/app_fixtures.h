#pragma once

#include "brintle_app.h"
#include "platform/json_preferences_store.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <memory>

// The state objects over a fresh preferences file, wired and provided as the boot does it,
// and the root's model over them, for the root view to show. The QML engine keeps the first
// state objects it read as its singletons, so one fixture serves a whole test case.
class RootFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::BrintleApp *app READ app CONSTANT FINAL)

public:
    explicit RootFixture(QObject *parent = nullptr);
    ~RootFixture() override;

    [[nodiscard]] brintle::BrintleApp *app() const { return m_root.get(); }
    // The settings' own error text, empty when the value was taken.
    Q_INVOKABLE QString set(const QString &key, const QVariant &value);

private:
    QTemporaryDir m_dir;
    std::shared_ptr<brintle::JsonPreferencesStore> m_prefs;
    std::unique_ptr<brintle::SettingsState> m_settings;
    std::unique_ptr<brintle::ProfilesState> m_profiles;
    std::unique_ptr<brintle::AppState> m_app;
    std::unique_ptr<brintle::SyncState> m_sync;
    // Nothing plays here: it makes no engines.
    std::unique_ptr<brintle::Playback> m_playback;
    std::unique_ptr<brintle::BrintleApp> m_root;
};
