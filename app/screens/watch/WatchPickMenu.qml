pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A small menu of the watch page's panels, one line per choice (the other copies, the seasons),
// opened under the control that asked for it; the chosen line carries a check mark.
TvPopup {
    id: root

    property var rows: []
    // The line that is chosen now; -1 for none.
    property int current: -1
    // Where the menu's top left corner goes, in the parent's units.
    property real anchorX: 0
    property real anchorY: 0

    signal picked(int index)

    x: anchorX
    y: anchorY
    width: 240
    padding: 6
    modal: true

    T.Overlay.modal: Item {}

    background: Rectangle {
        radius: 12
        color: Theme.surfaceHi
        border.width: 1
        border.color: Theme.line
    }

    Column {
        Repeater {
            model: root.rows

            FocusSurface {
                id: entry
                required property string modelData
                required property int index
                objectName: "pickRow" + index
                width: root.availableWidth
                height: 44
                radius: 8
                label: modelData
                focus: index === Math.max(0, root.current)
                onTap: {
                    root.close()
                    root.picked(entry.index)
                }

                Icon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    size: 18
                    color: Theme.accent
                    visible: entry.index === root.current
                }
                Text {
                    x: 38
                    width: parent.width - 46
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: Theme.body
                }
            }
        }
    }
}
