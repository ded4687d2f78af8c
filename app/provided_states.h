#pragma once

#include <QPointer>

namespace brintle {

class AppState;
class Playback;
class ProfilesState;
class SettingsState;
class SyncState;

// The state objects the interface tree reads as the singletons AppState, SettingsState,
// ProfilesState, SyncState and Playback. The boot provides them before it builds the root; the tree
// never owns or deletes them.
class ProvidedStates
{
public:
    ProvidedStates() = delete;

    static void provide(AppState *app, SettingsState *settings, ProfilesState *profiles, SyncState *sync,
                        Playback *playback = nullptr);
    static void clear();

    [[nodiscard]] static AppState *app();
    [[nodiscard]] static SettingsState *settings();
    [[nodiscard]] static ProfilesState *profiles();
    [[nodiscard]] static SyncState *sync();
    [[nodiscard]] static Playback *playback();
};

} // namespace brintle
