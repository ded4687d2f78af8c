pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The watch page's quality menu, above its button: one row per quality with a check mark on
// the one playing.
TvPopup {
    id: root
    objectName: "watchQualityMenu"

    required property WatchScreenModel watch
    // Where the menu's top left corner goes, in the parent's units.
    property real anchorX: 0
    property real anchorY: 0

    x: anchorX
    y: anchorY
    width: 180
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
            model: root.watch.qualityRows

            FocusSurface {
                id: entry
                required property var modelData
                required property int index
                objectName: "qualityRow" + index
                width: root.availableWidth
                height: 44
                radius: 8
                label: modelData.label
                focus: modelData.checked
                onTap: {
                    root.watch.chooseQuality(entry.index)
                    root.close()
                }

                Icon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    size: 18
                    color: Theme.accent
                    visible: entry.modelData.checked
                }
                Text {
                    x: 38
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.body
                }
            }
        }
    }
}
