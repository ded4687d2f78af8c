pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One channel in the watch page's channel list: its number in the whole list, the logo on a
// neutral square, the name and category, and a play mark on the one playing, which is tinted.
FocusSurface {
    id: root

    // {number, name, category, logo, current}
    required property var entry

    height: 60 + 2 * frameWidth
    radius: 12
    autofocus: false
    label: entry.name || ""

    Rectangle {
        objectName: "tint"
        anchors.fill: parent
        radius: root.clipRadius
        color: root.entry.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : "transparent"
    }

    Text {
        id: number
        objectName: "number"
        x: 4
        width: 38
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: root.entry.number !== undefined ? String(root.entry.number) : ""
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.caption
    }
    Rectangle {
        id: logo
        x: number.x + number.width + 4
        anchors.verticalCenter: parent.verticalCenter
        width: 46
        height: 46
        radius: 8
        clip: true
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

        NetImage {
            anchors.fill: parent
            anchors.margins: 4
            url: root.entry.logo || ""
            fit: "contain"
            cacheWidth: 120
        }
    }
    Column {
        x: logo.x + logo.width + 12
        width: parent.width - x - (root.entry.current ? 40 : 12)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "name"
            width: parent.width
            text: root.entry.name || ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.body
            font.bold: true
        }
        Text {
            objectName: "category"
            width: parent.width
            visible: text !== ""
            text: root.entry.category || ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.muted
            font.pixelSize: Theme.caption
        }
    }
    Icon {
        objectName: "playing"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: root.entry.current === true
        name: "play_arrow"
        size: 22
        color: Theme.accent
    }
}
