pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Short facts as small boxes that flow and wrap: year, running time, rating and the like.
Flow {
    id: root

    // The chips' texts.
    property var chips: []

    // 6 between lines; each chip keeps 2 more at its end, so chips stand 8 apart.
    spacing: 6

    Repeater {
        model: root.chips

        Item {
            id: chip
            required property string modelData

            width: box.width + 2
            height: box.height

            Rectangle {
                id: box
                width: caption.implicitWidth + 18
                height: caption.implicitHeight + 6
                radius: 6
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)
            }
            Text {
                id: caption
                objectName: "chip"
                anchors.centerIn: box
                text: chip.modelData
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                font.weight: 700
                color: Theme.text
            }
        }
    }
}
