pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The focus frame of cards (behaviour in FocusCardItem): the focused card grows around its
// centre, 1.12 in TV mode and 1.06 on the desktop; the frame, 4 pixels in TV mode and 3 on the
// desktop, is always there, transparent until focused: the accent on the desktop, Theme.ring
// with an accent glow in TV mode.
FocusCardItem {
    id: root

    default property alias content: inner.data
    readonly property color frameColor: !focused ? "transparent" : tv ? Theme.ring : Theme.accent

    tv: TvScope.tv
    scale: focusScale
    transformOrigin: Item.Center
    // A grown card draws over its neighbours.
    z: focused ? 1 : 0

    Behavior on scale {
        NumberAnimation { duration: 120 }
    }

    Loader {
        objectName: "glow"
        anchors.fill: parent
        active: root.tv
        source: "FocusCardGlow.qml"
    }

    Item {
        anchors.fill: parent
        anchors.margins: root.cardFrameWidth
        clip: true

        Item {
            id: inner
            objectName: "content"
            anchors.fill: parent
        }

        // Ink: the press and hover response over the content.
        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: Theme.text
            opacity: root.pressed ? 0.12 : root.hovered ? 0.06 : 0
        }
    }

    Rectangle {
        objectName: "frame"
        anchors.fill: parent
        radius: root.radius + 3
        color: "transparent"
        border.width: root.cardFrameWidth
        border.color: root.frameColor

        Behavior on border.color {
            ColorAnimation { duration: 120 }
        }
    }
}
