pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A round icon button at the end of the search field, with its name as a tooltip.
FocusSurface {
    id: root

    property string icon

    width: 40 + 2 * frameWidth
    height: width
    radius: width / 2

    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: 22
        color: Theme.muted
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
