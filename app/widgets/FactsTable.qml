pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Label and value lines of what is known about a title; lines without a value are left out, and
// with none left one muted sentence says so.
Column {
    id: root

    // Pairs [label, value]; a missing or blank value hides its line.
    property var rows: []
    readonly property var shown: DetailsKit.shownFacts(root.rows)

    Text {
        objectName: "nothingKnown"
        width: root.width
        visible: root.shown.length === 0
        text: qsTr("Nothing more is known about this one.")
        font.pixelSize: Theme.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.muted
    }

    Repeater {
        model: root.shown

        Item {
            id: line
            required property var modelData

            width: root.width
            height: Math.max(label.implicitHeight, value.implicitHeight) + 18

            Text {
                id: label
                objectName: "factLabel"
                y: 9
                width: 130
                text: line.modelData.label
                font.pixelSize: Theme.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.muted
            }
            Text {
                id: value
                objectName: "factValue"
                x: 130
                y: 9
                width: line.width - 130
                text: line.modelData.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.weight: 600
                color: Theme.text
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.line
            }
        }
    }
}
