pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// A halo of the accent around a text of the cable home, placed under it.
Glow {
    // The text that glows.
    property Item target
    // The halo's opacity and its blur in pixels.
    property real strength: 0.6
    property int blur: 24

    x: target ? target.x : 0
    y: target ? target.y : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    source: target
    radius: blur / 2
    samples: blur + 1
    spread: 0.15
    transparentBorder: true
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, strength)
}
