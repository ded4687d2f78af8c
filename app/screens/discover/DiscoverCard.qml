pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One title of a discover row: its poster (dimmed when the library lacks it, with a badge when
// the library has it) over its name.
FocusSurface {
    id: root

    property string name
    property string poster
    property bool mine: false

    width: 132 + 2 * frameWidth
    height: 190 + 6 + 24 + 2 * frameWidth
    radius: 10
    label: name

    Rectangle {
        objectName: "posterBox"
        width: 132
        height: 190
        radius: 10
        color: Theme.surfaceHi
        clip: true

        NetImage {
            objectName: "poster"
            anchors.fill: parent
            url: root.poster
            cacheWidth: 300
            opacity: root.mine ? 1 : 0.45
        }

        Rectangle {
            objectName: "badge"
            x: 6
            y: 6
            visible: root.mine
            width: badgeRow.implicitWidth + 10
            height: badgeRow.implicitHeight + 6
            radius: 5
            color: Theme.accent

            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 3
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    size: 12
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("In your library")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: Theme.label
                    font.bold: true
                }
            }
        }
    }

    Text {
        objectName: "name"
        y: 190 + 6
        width: 132
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: root.mine ? Theme.text : Theme.muted
        font.pixelSize: Theme.heading
        font.bold: true
    }
}
