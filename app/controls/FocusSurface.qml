pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The focusable tile every screen builds its buttons, tiles, chips and rows from (behaviour in
// FocusSurfaceItem). The 3-pixel frame is always there, transparent until focused, so focusing
// never moves the content: the accent on the desktop; in TV mode Theme.ring with an accent glow.
// Content goes inside the frame, clipped; it can restyle itself on `focused`.
FocusSurfaceItem {
    id: root

    default property alias content: inner.data
    readonly property color frameColor: !focused ? "transparent" : TvScope.tv ? Theme.ring : Theme.accent
    readonly property bool glowing: focused && TvScope.tv

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.ignored: root.label === ""
    Accessible.onPressAction: root.tap()

    // Only TV mode glows; the glow is a plain shader item, not a layer per tile. (An inline
    // component here would not load: Qt 6.4's Loader refuses bound components.)
    Loader {
        objectName: "glow"
        anchors.fill: parent
        active: TvScope.tv
        source: "FocusGlow.qml"
    }

    Item {
        anchors.fill: parent
        anchors.margins: root.frameWidth
        clip: true

        Item {
            id: inner
            objectName: "content"
            anchors.fill: parent
        }

        // Ink: the press and hover response over the content.
        Rectangle {
            anchors.fill: parent
            radius: root.clipRadius
            color: Theme.text
            opacity: root.pressed ? 0.12 : root.hovered ? 0.06 : 0
        }
    }

    Rectangle {
        objectName: "frame"
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: root.frameWidth
        border.color: root.frameColor

        Behavior on border.color {
            ColorAnimation { duration: 100 }
        }
    }
}
