pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The guide's now-and-next list (rows from NowNextModel): a row per channel with what is on now
// and next, built only as it scrolls into view; a built row asks for its channel's short guide.
ListView {
    id: root
    objectName: "nowNextList"

    required property NowNextModel rows
    // Called with the pressed row and its channel.
    signal pressed(Item row, var channel)

    model: rows
    clip: true
    spacing: 4
    topMargin: 8
    bottomMargin: 8
    boundsBehavior: Flickable.StopAtBounds
    // Arrow keys belong to the window's spatial focus, which scrolls the list itself.
    keyNavigationEnabled: false

    delegate: FocusSurface {
        id: row
        required property int index
        required property string name
        required property var channel
        required property string nowLine
        required property string nextLine
        required property bool muted

        objectName: "nowNextRow"
        x: 12
        width: root.width - 24
        height: 68
        radius: 12
        label: name
        onTap: root.pressed(row, row.channel)
        Component.onCompleted: root.rows.shown(index)

        Icon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "live_tv"
            size: 22
            color: Theme.muted
        }
        Column {
            x: 50
            width: parent.width - x - 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.body
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                objectName: "nowLine"
                width: parent.width
                text: row.nowLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.label
                color: row.muted ? Theme.muted : Theme.text
            }
            Text {
                objectName: "nextLine"
                width: parent.width
                visible: text !== ""
                text: row.nextLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.label
                color: Theme.muted
            }
        }
    }
}
