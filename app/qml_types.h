#pragma once

#include "engine_states.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/settings/app_icon_picker.h"
#include "services/net/image_cache.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/media_list_model.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace brintle {

// Types of the lower layers that QML uses. Those layers know nothing of the QML module, so
// the module registers them from here.

struct L10nForeign {
    Q_GADGET
    QML_FOREIGN(brintle::L10n)
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
};

struct MpvEngineForeign {
    Q_GADGET
    QML_FOREIGN(brintle::MpvEngine)
    QML_NAMED_ELEMENT(MpvEngine)
    QML_UNCREATABLE("Engines are created by the players")
};

// The state objects and the navigator, as the boot provided them to the engine; C++ keeps them.
template<typename T>
T *keptByCpp(T *state)
{
    if (state)
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

// A state object an engine reads must have been given to that engine before its QML was loaded;
// nothing else supplies one.
template<typename T>
T *providedState(T *state, const char *name)
{
    if (!state)
        qWarning("%s was read by a QML engine that was given none", name);
    return keptByCpp(state);
}

struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *engine, QJSEngine *) { return providedState(statesOf(engine).app, "AppState"); }
};

struct SettingsStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::SettingsState)
    QML_NAMED_ELEMENT(SettingsState)
    QML_SINGLETON

public:
    static SettingsState *create(QQmlEngine *engine, QJSEngine *)
    {
        return providedState(statesOf(engine).settings, "SettingsState");
    }
};

struct ProfilesStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::ProfilesState)
    QML_NAMED_ELEMENT(ProfilesState)
    QML_SINGLETON

public:
    static ProfilesState *create(QQmlEngine *engine, QJSEngine *)
    {
        return providedState(statesOf(engine).profiles, "ProfilesState");
    }
};

struct SyncStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::SyncState)
    QML_NAMED_ELEMENT(SyncState)
    QML_SINGLETON

public:
    static SyncState *create(QQmlEngine *engine, QJSEngine *)
    {
        return providedState(statesOf(engine).sync, "SyncState");
    }
};

struct NavigatorForeign {
    Q_GADGET
    QML_FOREIGN(brintle::Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON

public:
    // An engine the boot provided nothing to gets one that knows no state, so its pages can be built.
    static Navigator *create(QQmlEngine *engine, QJSEngine *)
    {
        Navigator *navigator = statesOf(engine).navigator;
        return keptByCpp(navigator ? navigator : new Navigator(RouteEnv{}, engine));
    }
};

// The one owner of playback, which the player views read.
struct PlaybackForeign {
    Q_GADGET
    QML_FOREIGN(brintle::Playback)
    QML_NAMED_ELEMENT(Playback)
    QML_SINGLETON

public:
    static Playback *create(QQmlEngine *engine, QJSEngine *)
    {
        return providedState(statesOf(engine).playback, "Playback");
    }
};

// The network pictures' cache the boot registered, for "Clear image cache".
struct NetImageCacheForeign {
    Q_GADGET
    QML_FOREIGN(brintle::NetImageCache)
    QML_NAMED_ELEMENT(ImageCache)
    QML_SINGLETON

public:
    static NetImageCache *create(QQmlEngine *engine, QJSEngine *)
    {
        return providedState(statesOf(engine).imageCache, "ImageCache");
    }
};

struct PlaybackSessionForeign {
    Q_GADGET
    QML_FOREIGN(brintle::PlaybackSession)
    QML_NAMED_ELEMENT(PlaybackSession)
    QML_UNCREATABLE("Sessions are made by Playback")
};

// The host's icon channel as the boot provided it; an engine given none gets one that changes
// nothing, so the icon picker can still be built.
struct AppIconChangerForeign {
    Q_GADGET
    QML_FOREIGN(brintle::AppIconChanger)
    QML_NAMED_ELEMENT(AppIconChanger)
    QML_SINGLETON

public:
    static AppIconChanger *create(QQmlEngine *engine, QJSEngine *)
    {
        AppIconChanger *changer = statesOf(engine).appIcon;
        return keptByCpp(changer ? changer : new AppIconChanger(nullptr, engine));
    }
};

// Lists of items that the state objects hand to the views.
struct MediaListModelForeign {
    Q_GADGET
    QML_FOREIGN(brintle::MediaListModel)
    QML_NAMED_ELEMENT(MediaListModel)
    QML_UNCREATABLE("Lists come from the state objects")
};

} // namespace brintle
