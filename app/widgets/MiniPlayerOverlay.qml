pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The mini player's place above every route: its window while Playback shows a session there,
// nothing otherwise. A new engine gets a fresh window; the same engine keeps its window.
Item {
    id: root

    // The root's route stack, where the window opens the full player.
    property Item navigator

    Repeater {
        model: Playback.miniEngine ? [Playback.miniEngine] : []

        MiniWindow {
            area: root
            navigator: root.navigator
        }
    }
}
