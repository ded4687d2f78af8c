pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The full-screen player's channel list: a filter by name or number over 56-high rows of the
// channel's number and name; the chosen channel's index is the answer. What the list shows
// comes from the player's live part (`channels.channelRows`).
SheetFrame {
    id: root

    required property var channels
    property int startOffset: 0
    property string filter: ""
    readonly property var rows: root.channels.channelRows(root.filter)

    maxWidth: 560
    maxHeightFraction: 0.85
    answer: -1
    background: Rectangle { color: Theme.mediaSurface; radius: 16 }

    Item {
        implicitWidth: 520
        implicitHeight: field.height + column.spacing + list.height

    Column {
        id: column
        anchors.fill: parent
        spacing: 12

        TvTextField {
            id: field
            objectName: "channelFilter"
            width: column.width
            startInset: 48
            onChanged: value => root.filter = value

            Icon {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.mediaMuted
            }
            Text {
                objectName: "channelFilterHint"
                x: 48
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text === "" && !field.lookFocused
                text: qsTr("Channel name or number")
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                color: Theme.mediaMuted
            }
        }

        ListView {
            id: list
            objectName: "channelRows"
            width: column.width
            height: Math.min(contentHeight, root.area.height * root.maxHeightFraction - field.height - 60)
            clip: true
            model: root.rows
            boundsBehavior: Flickable.StopAtBounds
            Component.onCompleted: list.contentY = Math.min(root.startOffset, Math.max(0, list.contentHeight - list.height))

            delegate: FocusSurface {
                id: row
                required property var modelData
                objectName: "channelRow" + modelData.index
                width: list.width
                height: 56
                radius: 10
                label: modelData.name
                autofocus: root.filter === "" && modelData.playing
                onTap: {
                    root.answer = row.modelData.index
                    root.close()
                }

                Rectangle {
                    anchors.fill: parent
                    visible: row.modelData.playing
                    radius: 8
                    color: Qt.rgba(1, 0.24, 0.44, 0.18)
                }
                Text {
                    id: number
                    x: 12
                    width: 48
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.number
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.heading
                    font.bold: true
                    color: row.modelData.playing ? Theme.mediaAccent : "white"
                }
                Column {
                    anchors.left: number.right
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter

                    Text {
                        width: parent.width
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.heading
                        color: "white"
                    }
                    Text {
                        objectName: "offline"
                        width: parent.width
                        visible: row.modelData.dead
                        text: qsTr("Offline at the last check")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.caption
                        color: Theme.mediaMuted
                    }
                }
            }
        }
    }
}
}
