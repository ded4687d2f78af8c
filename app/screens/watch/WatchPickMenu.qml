pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A small menu of the watch page's panels, one line per choice (the other copies, the seasons),
// opened under the control that asked for it; the chosen line carries a check mark.
PickMenu {
    id: root

    property var rows: []
    // The line that is chosen now; -1 for none.
    property int current: -1

    signal picked(int index)

    width: 240

    Repeater {
        model: root.rows

        PickRow {
            id: entry
            required property string modelData
            required property int index
            objectName: "pickRow" + index
            width: root.availableWidth
            label: modelData
            checked: index === root.current
            focus: index === Math.max(0, root.current)
            onTap: {
                root.close()
                root.picked(entry.index)
            }
        }
    }
}
