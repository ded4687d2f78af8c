#pragma once

#include "state/app_state.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

#include <QObject>

namespace brintle::test {

// The state objects bound and connected as the boot connects them: the settings' overlay hears
// of a profile change before the central state does. Header-only: tests of the state layer
// cannot link the boot itself.
inline void wireSettings(SettingsState &settings, ProfilesState &profiles)
{
    settings.bindProfiles(&profiles);
    QObject::connect(&profiles, &ProfilesState::changed, &settings, &SettingsState::onProfilesChanged);
}

inline void wireApp(SettingsState &settings, ProfilesState &profiles, AppState &app)
{
    app.bindSettings(&settings);
    app.bindProfiles(&profiles);
    QObject::connect(&settings, &SettingsState::changed, &app, &AppState::onSettingsChanged);
    QObject::connect(&profiles, &ProfilesState::changed, &app, &AppState::onProfilesChanged);
}

inline void wireStates(SettingsState &settings, ProfilesState &profiles, AppState *app = nullptr)
{
    wireSettings(settings, profiles);
    if (app)
        wireApp(settings, profiles, *app);
}

} // namespace brintle::test
