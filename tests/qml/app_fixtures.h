#pragma once

#include "brintle_app.h"
#include "navigation/navigator.h"
#include "platform/json_preferences_store.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <memory>

// The state objects over a fresh preferences file and a navigator, wired and provided to
// the engine as the boot does it, and the root's model over them, for the root view to show. The
// QML engine keeps the first state objects it read as its singletons, so one fixture serves a
// whole test case.
class RootFixture : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(brintle::BrintleApp *app READ app CONSTANT FINAL)

public:
    explicit RootFixture(QObject *parent = nullptr);
    ~RootFixture() override;

    void classBegin() override;
    void componentComplete() override {}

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
    std::unique_ptr<brintle::Navigator> m_navigator;
    // Nothing plays here: it makes no engines.
    std::unique_ptr<brintle::Playback> m_playback;
    std::unique_ptr<brintle::BrintleApp> m_root;
};
