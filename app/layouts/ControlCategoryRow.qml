pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One row of the control view's category column: the name and how many items it holds after
// the filters; the chosen one is filled.
FocusSurface {
    id: root

    property int count
    property bool selected: false

    implicitHeight: Math.max(name.implicitHeight, number.implicitHeight) + 20 + 2 * frameWidth
    height: implicitHeight + 2
    radius: 10

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        radius: root.clipRadius
        color: root.selected ? Theme.surfaceHi : "transparent"

        Text {
            id: name
            objectName: "name"
            anchors.left: parent.left
            anchors.right: number.left
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: Theme.text
            opacity: root.selected ? 1 : 0.75
            font.pixelSize: Theme.heading
            font.weight: root.selected ? 700 : 500
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Text {
            id: number
            objectName: "count"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.count
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.label
        }
    }
}
