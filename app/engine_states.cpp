#include "engine_states.h"

#include "navigation/navigator.h"
#include "provided_states.h"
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

    QPointer<AppState> app;
    QPointer<SettingsState> settings;
    QPointer<ProfilesState> profiles;
    QPointer<SyncState> sync;
    QPointer<Navigator> navigator;
    QPointer<Playback> playback;
};

ProvidedToEngine *holderOf(QQmlEngine *engine)
{
    return engine ? engine->findChild<ProvidedToEngine *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void provideStates(QQmlEngine &engine, const EngineStates &states)
{
    ProvidedToEngine *holder = holderOf(&engine);
    if (!holder)
        holder = new ProvidedToEngine(&engine);
    holder->app = states.app;
    holder->settings = states.settings;
    holder->profiles = states.profiles;
    holder->sync = states.sync;
    holder->navigator = states.navigator;
    holder->playback = states.playback;
}

EngineStates statesOf(QQmlEngine *engine)
{
    EngineStates states;
    if (const ProvidedToEngine *holder = holderOf(engine))
        states = {holder->app, holder->settings, holder->profiles, holder->sync, holder->navigator, holder->playback};
    // The player's and watch page's tests still provide their states process-wide.
    if (!states.app)
        states.app = ProvidedStates::app();
    if (!states.settings)
        states.settings = ProvidedStates::settings();
    if (!states.profiles)
        states.profiles = ProvidedStates::profiles();
    if (!states.sync)
        states.sync = ProvidedStates::sync();
    if (!states.playback)
        states.playback = ProvidedStates::playback();
    return states;
}

} // namespace brintle

#include "engine_states.moc"
