pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A horizontally scrolling row of chips, one selected (none when `selected` matches no chip).
// Choosing one reports its index through `select`; the caller moves `selected`. Set the list's
// margins for space around the chips.
ListView {
    id: root

    // The chips' texts: a list of strings.
    property var labels: []
    property int selected: -1

    signal select(int index)

    implicitHeight: 56
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    // The arrows move the focus, chip by chip.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    model: root.labels

    delegate: FocusSurface {
        id: chip

        required property int index
        required property string modelData
        readonly property bool chosen: index === root.selected

        y: (root.height - height) / 2
        width: caption.implicitWidth + 32 + 2 * frameWidth
        height: 44 + 2 * frameWidth
        radius: 22
        label: modelData
        onTap: root.select(index)

        Rectangle {
            objectName: "fill"
            anchors.fill: parent
            radius: chip.clipRadius
            color: chip.chosen ? Theme.accent : Theme.wash

            Text {
                id: caption
                objectName: "text"
                anchors.centerIn: parent
                text: chip.modelData
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                font.weight: chip.chosen ? 700 : 500
                color: chip.chosen ? Theme.onAccent : Theme.text
            }
        }
    }
}
