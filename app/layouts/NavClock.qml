pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The local time of day, redrawn every 20 seconds while on screen.
Text {
    id: root

    property bool use24h: true
    // Where the time comes from; tests put in their own.
    property var clock: function() { return new Date() }
    property int refreshMs: 20000
    property date now: clock.call(root)

    text: NavTables.time(now, use24h)
    textFormat: Text.PlainText
    color: Theme.muted
    font.pixelSize: Theme.heading

    Timer {
        interval: root.refreshMs
        running: root.visible
        repeat: true
        onTriggered: root.now = root.clock.call(root)
    }
}
