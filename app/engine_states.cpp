/*
 * Attaches a set of state pointers to a QQmlEngine and reads them back later from the engine
 * alone. provideStates stores them in a child object of the engine and statesOf finds that child
 * and copies them out, so two engines can hold different sets without a global table.
 */
#include "engine_states.h"

#include "navigation/navigator.h"
#include "screens/settings/app_icon_picker.h"
#include "services/net/image_cache.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"

#include <QPointer>
#include <QQmlEngine>

namespace brintle {

namespace {

// Kept as a child of the engine it belongs to, so it goes with it.
class ProvidedToEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // QPointer turns null when its object is destroyed, so a state that dies before the engine
    // reads back as null instead of dangling.
    QPointer<AppState> app;
    QPointer<SettingsState> settings;
    QPointer<ProfilesState> profiles;
    QPointer<SyncState> sync;
    QPointer<Navigator> navigator;
    QPointer<Playback> playback;
    QPointer<NetImageCache> imageCache;
    QPointer<AppIconChanger> appIcon;
};

ProvidedToEngine *holderOf(QQmlEngine *engine)
{
    return engine ? engine->findChild<ProvidedToEngine *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void provideStates(QQmlEngine &engine, const EngineStates &states)
{
    ProvidedToEngine *holder = holderOf(&engine);
    // A later call reuses the holder and overwrites what it held, nulls included.
    if (!holder)
        holder = new ProvidedToEngine(&engine);
    holder->app = states.app;
    holder->settings = states.settings;
    holder->profiles = states.profiles;
    holder->sync = states.sync;
    holder->navigator = states.navigator;
    holder->playback = states.playback;
    holder->imageCache = states.imageCache;
    holder->appIcon = states.appIcon;
}

EngineStates statesOf(QQmlEngine *engine)
{
    const ProvidedToEngine *holder = holderOf(engine);
    if (!holder)
        return {};
    // Filled by position, so the order must follow the fields of EngineStates.
    return {holder->app,       holder->settings, holder->profiles,   holder->sync,
            holder->navigator, holder->playback, holder->imageCache, holder->appIcon};
}

} // namespace brintle

#include "engine_states.moc"
