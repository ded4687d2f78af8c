pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A round icon button of the companion tab's toolbar; its label shows as its tooltip. Dimmed
// while disabled.
FocusSurface {
    id: root

    property string icon

    width: 40 + 2 * frameWidth
    height: width
    radius: width / 2
    opacity: enabled ? 1 : 0.38

    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: 22
        color: Theme.text
    }

    T.ToolTip {
        visible: root.hovered
        delay: 600
        text: root.label
        contentItem: Text {
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.label
            color: Theme.text
        }
        background: Rectangle {
            radius: 6
            color: Theme.surfaceHi
        }
    }
}
