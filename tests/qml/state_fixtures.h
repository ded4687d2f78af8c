#pragma once

#include "platform/json_preferences_store.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

#include <QObject>
#include <QQuickItem>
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

// Three profiles over a real preferences file (a grown-up one, "Mia" for kids and "Dad"
// locked) with the PIN "2468", and the keypad opened the way a screen's code opens it.
class ProfilesFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::ProfilesState *profiles READ profiles CONSTANT FINAL)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged FINAL)
    Q_PROPERTY(bool answer READ answer NOTIFY finishedChanged FINAL)

public:
    explicit ProfilesFixture(QObject *parent = nullptr);
    ~ProfilesFixture() override;

    [[nodiscard]] brintle::ProfilesState *profiles() const { return m_profiles.get(); }
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] bool answer() const { return m_answer; }

    Q_INVOKABLE void askPin(QQuickItem *context);
    // An item of the window `any` is shown in, popups included, by its object name.
    Q_INVOKABLE static QQuickItem *find(QQuickItem *any, const QString &name);

Q_SIGNALS:
    void finishedChanged();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<brintle::ProfilesState> m_profiles;
    bool m_finished = false;
    bool m_answer = false;
};
