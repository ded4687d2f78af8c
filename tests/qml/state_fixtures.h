#pragma once

#include "platform/json_preferences_store.h"
#include "state/settings_state.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Settings over a real preferences file, loaded as the boot loads them, for views to read.
class SettingsFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings CONSTANT FINAL)

public:
    explicit SettingsFixture(QObject *parent = nullptr);
    ~SettingsFixture() override;

    [[nodiscard]] brintle::SettingsState *settings() const { return m_settings.get(); }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<brintle::JsonPreferencesStore> m_prefs;
    std::unique_ptr<brintle::SettingsState> m_settings;
};
