pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// How much of a title was watched: a thin track with the watched share in the accent colour.
Rectangle {
    id: root

    // 0 to 1.
    property real fraction: 0

    implicitHeight: 3
    radius: 2
    color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.15)

    Rectangle {
        objectName: "filled"
        width: parent.width * Math.max(0, Math.min(1, root.fraction))
        height: parent.height
        radius: parent.radius
        visible: width > 0
        color: Theme.accent
    }
}
