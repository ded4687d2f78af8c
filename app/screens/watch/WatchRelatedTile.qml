pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One title of "More like this" in the watch page's side panel: a 2:3 poster beside the title,
// its category and rating, and under them a check once watched, else how much was watched.
FocusSurface {
    id: root

    // {title, poster, line, watched, hasProgress, progress}
    required property var entry

    height: 108 + 2 * frameWidth
    radius: 12
    autofocus: false
    label: entry.title || ""

    Rectangle {
        id: poster
        objectName: "poster"
        x: 6
        y: 6
        width: 64
        height: 96
        radius: 8
        clip: true
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

        NetImage {
            anchors.fill: parent
            url: root.entry.poster || ""
            cacheWidth: 200
        }
    }

    Column {
        x: poster.x + poster.width + 12
        width: parent.width - x - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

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
            objectName: "line"
            width: parent.width
            visible: text !== ""
            text: root.entry.line || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.muted
            font.pixelSize: Theme.caption
        }
        Icon {
            objectName: "watched"
            visible: root.entry.watched === true
            name: "check_circle"
            size: 18
            color: Theme.accent
        }
        ProgressStripe {
            objectName: "stripe"
            width: Math.min(parent.width, 120)
            visible: root.entry.watched !== true && root.entry.hasProgress === true
            fraction: root.entry.progress || 0
        }
    }
}
