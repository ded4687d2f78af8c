pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The mini player's place above every route: its window while a session is held, nothing
// otherwise. A new engine gets a fresh window; the same engine keeps its window.
Item {
    id: root

    Repeater {
        model: MiniPlayer.engine ? [MiniPlayer.engine] : []

        MiniWindow {
            area: root
        }
    }
}
