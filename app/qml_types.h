#pragma once

#include "l10n/l10n.h"
#include "provided_states.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/media_list_model.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"

#include <QJSEngine>
#include <QObject>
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

// The state objects, as the boot provided them; C++ keeps them.
template<typename T>
T *keptByCpp(T *state)
{
    if (state)
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *) { return keptByCpp(ProvidedStates::app()); }
};

struct SettingsStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::SettingsState)
    QML_NAMED_ELEMENT(SettingsState)
    QML_SINGLETON

public:
    static SettingsState *create(QQmlEngine *, QJSEngine *) { return keptByCpp(ProvidedStates::settings()); }
};

struct ProfilesStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::ProfilesState)
    QML_NAMED_ELEMENT(ProfilesState)
    QML_SINGLETON

public:
    static ProfilesState *create(QQmlEngine *, QJSEngine *) { return keptByCpp(ProvidedStates::profiles()); }
};

struct SyncStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::SyncState)
    QML_NAMED_ELEMENT(SyncState)
    QML_SINGLETON

public:
    static SyncState *create(QQmlEngine *, QJSEngine *) { return keptByCpp(ProvidedStates::sync()); }
};

// Lists of items that the state objects hand to the views.
// The one owner of playback, which the player views read.
struct PlaybackForeign {
    Q_GADGET
    QML_FOREIGN(brintle::Playback)
    QML_NAMED_ELEMENT(Playback)
    QML_SINGLETON

public:
    static Playback *create(QQmlEngine *, QJSEngine *) { return keptByCpp(ProvidedStates::playback()); }
};

struct PlaybackSessionForeign {
    Q_GADGET
    QML_FOREIGN(brintle::PlaybackSession)
    QML_NAMED_ELEMENT(PlaybackSession)
    QML_UNCREATABLE("Sessions are made by Playback")
};

struct MediaListModelForeign {
    Q_GADGET
    QML_FOREIGN(brintle::MediaListModel)
    QML_NAMED_ELEMENT(MediaListModel)
    QML_UNCREATABLE("Lists come from the state objects")
};

} // namespace brintle
