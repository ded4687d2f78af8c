pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One episode in the watch page's side panel: a 16:9 thumbnail (a play mark on the one playing,
// the episode number when there is no picture, the share watched along its foot), the number and
// title, the minutes and air date, and a check once watched. The playing one is tinted.
FocusSurface {
    id: root

    // {number, title, meta, image, current, watched, hasProgress, progress}
    required property var entry

    height: 92 + 2 * frameWidth
    radius: 12
    autofocus: false
    label: entry.title || ""

    Rectangle {
        objectName: "tint"
        anchors.fill: parent
        radius: root.clipRadius
        color: root.entry.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : "transparent"
    }

    Rectangle {
        id: thumb
        objectName: "thumb"
        x: 6
        y: 6
        width: 142
        height: 80
        radius: 8
        clip: true
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

        NetImage {
            anchors.fill: parent
            url: root.entry.image || ""
            cacheWidth: 300
        }
        Text {
            objectName: "number"
            anchors.centerIn: parent
            visible: !root.entry.current && !root.entry.image
            text: root.entry.number !== undefined ? String(root.entry.number) : ""
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.display
            font.bold: true
        }
        Icon {
            objectName: "playing"
            anchors.centerIn: parent
            visible: root.entry.current === true
            name: "play_circle"
            size: 36
            color: Theme.accent
        }
        ProgressStripe {
            objectName: "stripe"
            anchors.bottom: parent.bottom
            width: parent.width
            visible: root.entry.hasProgress === true && root.entry.watched !== true
            fraction: root.entry.progress || 0
        }
    }

    Column {
        x: thumb.x + thumb.width + 12
        width: parent.width - x - (root.entry.watched ? 40 : 12)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "title"
            width: parent.width
            text: root.entry.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.body
            font.bold: true
        }
        Text {
            objectName: "meta"
            width: parent.width
            visible: text !== ""
            text: root.entry.meta || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.muted
            font.pixelSize: Theme.caption
        }
    }

    Icon {
        objectName: "watched"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: root.entry.watched === true
        name: "check_circle"
        size: 20
        color: Theme.accent
    }
}
