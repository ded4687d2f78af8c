pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A round icon button at the end of a settings row, its name as a tooltip.
FocusSurface {
    id: button

    property string icon

    width: 44 + 2 * frameWidth
    height: width
    radius: width / 2

    Icon {
        anchors.centerIn: parent
        visible: button.icon !== ""
        name: button.icon
        size: 22
        color: Theme.muted
    }
    T.ToolTip {
        // Above the button and kept inside the page: the buttons sit at the row's end.
        x: Math.min(0, button.width - implicitWidth)
        y: -implicitHeight - 6
        padding: 8
        visible: button.hovered
        delay: 600
        text: button.label
        contentItem: Text {
            text: button.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.label
            color: Theme.text
        }
        background: Rectangle {
            radius: 6
            color: Theme.surfaceHi
            border.color: Theme.line
        }
    }
}
