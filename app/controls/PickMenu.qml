pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The frame of a small menu of choices, opened with its top left corner at (anchorX, anchorY),
// most often right under the control that asked for it. A press outside closes it. The menu
// gives its lines, one under the other, as children.
TvPopup {
    id: root

    // Where the menu's top left corner goes, in the parent's units.
    property real anchorX: 0
    property real anchorY: 0
    default property alias lines: column.data

    x: anchorX
    y: anchorY
    width: 220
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
        id: column
    }
}
