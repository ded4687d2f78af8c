/*
 * Holds one process-wide set of pointers to the state objects: provide and clear replace the whole
 * set, and the getters read from it, giving null before the first provide and after clear.
 */
#include "provided_states.h"

#include "state/app_state.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"

namespace brintle {

namespace {

// QPointer goes null when its object is destroyed, so a getter never returns a dangling address.
struct Provided {
    QPointer<AppState> app;
    QPointer<SettingsState> settings;
    QPointer<ProfilesState> profiles;
    QPointer<SyncState> sync;
    QPointer<Playback> playback;
};

Provided &provided()
{
    static Provided states;
    return states;
}

} // namespace

void ProvidedStates::provide(AppState *app, SettingsState *settings, ProfilesState *profiles, SyncState *sync,
                             Playback *playback)
{
    // An omitted playback overwrites the earlier one with null.
    provided() = Provided{app, settings, profiles, sync, playback};
}

void ProvidedStates::clear()
{
    provided() = Provided{};
}

AppState *ProvidedStates::app()
{
    return provided().app;
}

SettingsState *ProvidedStates::settings()
{
    return provided().settings;
}

ProfilesState *ProvidedStates::profiles()
{
    return provided().profiles;
}

SyncState *ProvidedStates::sync()
{
    return provided().sync;
}

Playback *ProvidedStates::playback()
{
    return provided().playback;
}

} // namespace brintle
