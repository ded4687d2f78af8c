/*
 * Ties Playback's mini session to its surroundings: its coming and going becomes paired raises and
 * lowers of the screensaver's busy count, and expanding passes the session's id to the navigator's
 * player.
 */
#include "widgets/mini_player.h"

#include "navigation/navigator.h"
#include "services/playback/mpv_engine.h"
#include "state/playback.h"
#include "widgets/screensaver.h"

#include <QPointer>

#include <memory>

namespace brintle {

void countMiniPlayerAsBusy(Playback &playback)
{
    // Shared with the handler, which outlives this call, and tells whether a raise is outstanding.
    // When one session replaces another directly, held stays true and equals the flag, so nothing
    // is raised twice.
    auto counted = std::make_shared<bool>(playback.mini() != nullptr);
    if (*counted)
        Screensaver::instance()->raiseBusy();
    QObject::connect(&playback, &Playback::miniChanged, &playback, [counted, shown = QPointer<Playback>(&playback)] {
        const bool held = shown && shown->mini();
        if (held == *counted)
            return;
        *counted = held;
        if (held)
            Screensaver::instance()->raiseBusy();
        else
            Screensaver::instance()->lowerBusy();
    });
}

bool expandMiniPlayer(Playback *playback, Navigator *navigator)
{
    PlaybackSession *session = playback ? playback->mini() : nullptr;
    if (!session || !navigator)
        return false;
    // A window that was muted plays with sound again.
    if (MpvEngine *engine = session->engine())
        engine->setVolume(100);
    return navigator->openPlayer({.item = session->current(), .title = session->title(), .session = session->id()});
}

} // namespace brintle
