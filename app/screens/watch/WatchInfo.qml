pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The information under the watch page's stage for a film or an episode (WatchInfoModel): the
// title, the episode's line, the facts, the chips and the description box with its genres,
// directors and cast. Every text from the provider or the metadata service is plain text.
Column {
    id: root

    required property WatchScreenModel watch
    readonly property WatchInfoModel info: panel

    spacing: 12

    WatchInfoModel {
        id: panel
        watch: root.watch
    }

    Column {
        width: root.width
        spacing: 4

        Text {
            objectName: "watchTitle"
            width: parent.width
            text: panel.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.display
            font.bold: true
        }
        Text {
            objectName: "watchSubtitle"
            width: parent.width
            visible: text !== ""
            text: panel.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.heading
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "watchFacts"
            width: parent.width
            visible: text !== ""
            text: panel.facts
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.muted
            font.pixelSize: Theme.body
        }
    }

    Flow {
        objectName: "watchChips"
        width: root.width
        spacing: 8

        Repeater {
            // Built again only when chips come or go; labels and marks follow in place.
            model: panel.chips.length

            WatchPill {
                id: pill
                required property int index
                readonly property var entry: panel.chips[index] || ({})
                objectName: "chip_" + (entry.id || "")
                icon: entry.icon || ""
                caption: entry.label || ""
                on: entry.on === true
                onTap: {
                    if (pill.entry.id === "copies") {
                        copiesMenu.anchorX = pill.x
                        copiesMenu.anchorY = pill.y + pill.height + 4
                        copiesMenu.open()
                    } else {
                        panel.activate(pill.entry.id)
                    }
                }
            }
        }

        WatchPickMenu {
            id: copiesMenu
            objectName: "copiesMenu"
            rows: panel.copies
            onPicked: index => panel.chooseCopy(index)
        }
    }

    Rectangle {
        objectName: "descriptionBox"
        width: root.width
        height: box.implicitHeight + 32
        radius: 14
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.05)

        Column {
            id: box
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            Text {
                objectName: "watchDescription"
                width: parent.width
                text: panel.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: panel.longDescription && !panel.expanded ? 4 : 100000
                elide: Text.ElideRight
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.35
                color: Theme.text
                font.pixelSize: Theme.body
            }
            ThemeButton {
                objectName: "watchMore"
                visible: panel.longDescription
                kind: ThemeButton.Kind.Text
                leftPadding: 0
                text: panel.expanded ? qsTr("Show less") : qsTr("Show more")
                onClicked: panel.toggleExpanded()
            }
            MetaChips {
                objectName: "watchGenres"
                width: parent.width
                visible: panel.genres.length > 0
                chips: panel.genres
            }
            Text {
                objectName: "watchDirectors"
                width: parent.width
                visible: text !== ""
                text: panel.directors
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.muted
                font.pixelSize: Theme.body
            }
            Text {
                objectName: "watchCast"
                width: parent.width
                visible: text !== ""
                text: panel.cast
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.muted
                font.pixelSize: Theme.body
            }
        }
    }
}
