pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The mini player's place above every route: its window while Playback shows a session there,
// nothing otherwise. A new engine gets a fresh window; the same engine keeps its window.
Item {
    id: root

    Repeater {
        model: Playback.miniEngine ? [Playback.miniEngine] : []

        MiniWindow {
            area: root
        }
    }
}
