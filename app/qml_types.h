#pragma once

#include "l10n/l10n.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/media_list_model.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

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

// QML reads settings through its typed properties; the boot hands the one instance over.
struct SettingsStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::SettingsState)
    QML_NAMED_ELEMENT(SettingsState)
    QML_UNCREATABLE("Settings are created by the boot sequence")
};

// The profiles and the PIN lock; the boot hands the one instance over.
struct ProfilesStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::ProfilesState)
    QML_NAMED_ELEMENT(ProfilesState)
    QML_UNCREATABLE("Profiles are created by the boot sequence")
};

// The central state; the boot hands the one instance over.
struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(brintle::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_UNCREATABLE("The state is created by the boot sequence")
};

// Lists of items that the state objects hand to the views.
struct MediaListModelForeign {
    Q_GADGET
    QML_FOREIGN(brintle::MediaListModel)
    QML_NAMED_ELEMENT(MediaListModel)
    QML_UNCREATABLE("Lists come from the state objects")
};

} // namespace brintle
