#pragma once

namespace brintle {

class Navigator;
class Playback;

// The mini player is the view of the one session Playback shows there (Playback::mini): its
// window over every route (MiniPlayerOverlay.qml, MiniWindow.qml) and these two steps.

// While the mini player shows a session it counts once in Screensaver.busy. The composition root
// wires this once for its Playback.
void countMiniPlayerAsBusy(Playback &playback);

// Shows the mini player's session in the full-screen player `navigator` opens, with sound,
// without opening it again. False, with the session left where it was, when nothing is shown there
// or the player did not open.
bool expandMiniPlayer(Playback *playback, Navigator *navigator);

} // namespace brintle
