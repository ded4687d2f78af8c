pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Six on-screen keys that switch the shell's tab; `select` reports the tab number.
Item {
    id: root

    signal select(int tab)

    implicitWidth: 640
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        Repeater {
            model: SoftKeysModel {}

            delegate: Item {
                id: slot

                required property string label
                required property int tab

                width: row.width / 6
                height: key.height

                FocusSurface {
                    id: key
                    objectName: "key" + slot.tab
                    width: slot.width - 6
                    height: box.implicitHeight + 2 * frameWidth
                    radius: 3
                    label: slot.label
                    onTap: root.select(slot.tab)

                    Rectangle {
                        id: box
                        anchors.fill: parent
                        implicitHeight: caption.implicitHeight + 18
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.line

                        Text {
                            id: caption
                            anchors.centerIn: parent
                            text: slot.label
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.family: "monospace"
                            font.pixelSize: Theme.body
                            font.letterSpacing: 1.4
                        }
                    }
                }
            }
        }
    }
}
