import QtQuick
import Brintle

// The on/off mark of a shader row: a track with a knob, in the accent colour when on. The row
// around it takes the focus and the presses.
Rectangle {
    id: root

    property bool on: false
    property color accent: Theme.mediaAccent
    // Off: the track and the knob.
    property color track: Theme.mediaTrack
    property color knob: Theme.mediaText

    width: 44
    height: 24
    radius: 12
    color: on ? Qt.rgba(accent.r, accent.g, accent.b, 0.5) : track

    Rectangle {
        width: 20
        height: 20
        radius: 10
        y: 2
        x: root.on ? root.width - width - 2 : 2
        color: root.on ? root.accent : root.knob
    }
}
