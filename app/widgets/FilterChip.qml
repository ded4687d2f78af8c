pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One choice of a filter sheet: accent-filled while chosen, outlined otherwise.
FocusSurface {
    id: root

    required property string caption
    required property bool chosen

    width: text.implicitWidth + 28 + 2 * frameWidth
    height: text.implicitHeight + 16 + 2 * frameWidth
    radius: 20
    label: caption

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: root.clipRadius
        color: root.chosen ? Theme.accent : "transparent"
        border.width: 1
        border.color: root.chosen ? Theme.accent : Theme.line

        Text {
            id: text
            objectName: "text"
            anchors.centerIn: parent
            text: root.caption
            textFormat: Text.PlainText
            font.pixelSize: Theme.body
            font.weight: root.chosen ? 800 : 500
            color: root.chosen ? Theme.onAccent : Theme.text
        }
    }
}
