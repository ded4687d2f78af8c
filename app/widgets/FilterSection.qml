pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One criterion of a filter sheet: its heading and its chips, which flow and wrap.
Column {
    id: root

    required property int kind
    required property string heading
    required property FilterChipList chips

    // A chip was chosen.
    signal picked(int index)

    function focusChip(index: int) {
        const chip = chipRepeater.itemAt(index)
        if (chip)
            chip.forceActiveFocus(Qt.TabFocusReason)
    }

    objectName: "section" + kind
    topPadding: 16

    Text {
        objectName: "heading"
        x: 20
        width: root.width - 40
        bottomPadding: 6
        text: root.heading
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.label
        font.weight: 800
        font.letterSpacing: 1.0
        color: Theme.muted
    }

    Flow {
        x: 16
        width: root.width - 32
        spacing: 8

        Repeater {
            id: chipRepeater
            model: root.chips

            delegate: FilterChip {
                required property int index
                objectName: "chip" + root.kind + "_" + index
                onTap: root.picked(index)
            }
        }
    }
}
