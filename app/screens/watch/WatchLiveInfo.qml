pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The information under the watch page's stage for a live channel (LiveInfoModel): logo, name
// and category, My list and the full player, and the guide box with the programme on now and
// the next one. Names and guide titles are plain text.
Column {
    id: root

    required property WatchScreenModel watch
    readonly property LiveInfoModel info: panel

    spacing: 14

    LiveInfoModel {
        id: panel
        watch: root.watch
    }

    Row {
        width: root.width
        spacing: 14

        Rectangle {
            objectName: "watchLogo"
            visible: panel.logo !== ""
            width: 64
            height: 64
            radius: 12
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)
            clip: true

            NetImage {
                anchors.fill: parent
                anchors.margins: 6
                url: panel.logo
                fit: "contain"
                cacheWidth: 120
            }
        }
        Column {
            width: root.width - (panel.logo !== "" ? 78 : 0)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                objectName: "watchTitle"
                width: parent.width
                text: panel.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.display
                font.bold: true
            }
            Text {
                objectName: "watchCategory"
                width: parent.width
                visible: text !== ""
                text: panel.category
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                color: Theme.muted
                font.pixelSize: Theme.body
            }
        }
    }

    Flow {
        objectName: "watchChips"
        width: root.width
        spacing: 8

        Repeater {
            model: panel.chips.length

            WatchPill {
                id: pill
                required property int index
                readonly property var entry: panel.chips[index] || ({})
                objectName: "chip_" + (entry.id || "")
                icon: entry.icon || ""
                caption: entry.label || ""
                on: entry.on === true
                onTap: panel.activate(pill.entry.id)
            }
        }
    }

    Rectangle {
        objectName: "guideBox"
        width: root.width
        height: guide.implicitHeight + 32
        radius: 14
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.05)

        Column {
            id: guide
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 4

            Text {
                objectName: "noGuide"
                visible: !panel.hasNow && !panel.hasNext
                text: qsTr("No guide for this channel.")
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.body
            }
            Column {
                objectName: "onNow"
                width: parent.width
                visible: panel.hasNow
                spacing: 4

                Text {
                    text: qsTr("On now")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: Theme.caption
                    font.bold: true
                }
                Text {
                    objectName: "nowTitle"
                    width: parent.width
                    text: panel.nowTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.heading
                    font.bold: true
                }
                Text {
                    objectName: "nowTimes"
                    text: panel.nowTimes
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.label
                }
                ProgressStripe {
                    objectName: "nowStripe"
                    width: parent.width
                    fraction: panel.progress
                }
            }
            Item {
                width: 1
                height: 10
                visible: panel.hasNow && panel.hasNext
            }
            Column {
                objectName: "upNext"
                width: parent.width
                visible: panel.hasNext
                spacing: 4

                Text {
                    text: qsTr("Next")
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.caption
                    font.bold: true
                }
                Text {
                    objectName: "nextTitle"
                    width: parent.width
                    text: panel.nextTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.body
                }
                Text {
                    objectName: "nextTimes"
                    text: panel.nextTimes
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.label
                }
            }
        }
    }
}
