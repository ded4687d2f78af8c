#pragma once

class QQmlEngine;

namespace brintle {

class AppIconChanger;
class AppState;
class NetImageCache;
class Navigator;
class Playback;
class ProfilesState;
class SettingsState;
class SyncState;

// What one engine's QML reads as the singletons AppState, SettingsState, ProfilesState,
// SyncState, Playback and Navigator. The composition root hands them to the engine before it builds the
// root; the tree never owns or deletes them. A singleton once read stays the same object for
// the engine's life.
struct EngineStates {
    AppState *app = nullptr;
    SettingsState *settings = nullptr;
    ProfilesState *profiles = nullptr;
    SyncState *sync = nullptr;
    Navigator *navigator = nullptr;
    Playback *playback = nullptr;
    // The network pictures' cache, read by QML as ImageCache ("Clear image cache").
    NetImageCache *imageCache = nullptr;
    // The host's icon channel, read by the icon picker as the singleton AppIconChanger.
    AppIconChanger *appIcon = nullptr;
};

void provideStates(QQmlEngine &engine, const EngineStates &states);
// What was provided to the engine; all null when nothing was, or when those objects are gone.
[[nodiscard]] EngineStates statesOf(QQmlEngine *engine);

} // namespace brintle
