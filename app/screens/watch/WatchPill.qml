pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A chip of the watch page: an icon and a semi-bold label. One that is on is tinted with the
// accent and shows its icon in it; one that is off has a faint neutral tint.
FocusSurface {
    id: root

    required property string icon
    required property string caption
    property bool on: false

    width: row.implicitWidth + 28 + 2 * frameWidth
    height: 36 + 2 * frameWidth
    radius: 20
    autofocus: false
    label: caption

    Rectangle {
        objectName: "tint"
        anchors.fill: parent
        radius: root.clipRadius
        color: root.on ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.2)
                       : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                size: 18
                color: root.on ? Theme.accent : Theme.text
            }
            Text {
                objectName: "caption"
                anchors.verticalCenter: parent.verticalCenter
                text: root.caption
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }
    }
}
