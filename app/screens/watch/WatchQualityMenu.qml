pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The watch page's quality menu, above its button: one row per quality with a check mark on
// the one playing.
PickMenu {
    id: root
    objectName: "watchQualityMenu"

    required property WatchScreenModel watch

    width: 180

    Repeater {
        model: root.watch.qualityRows

        PickRow {
            id: entry
            required property var modelData
            required property int index
            objectName: "qualityRow" + index
            width: root.availableWidth
            label: modelData.label
            checked: modelData.checked
            focus: modelData.checked
            onTap: {
                root.watch.chooseQuality(entry.index)
                root.close()
            }
        }
    }
}
