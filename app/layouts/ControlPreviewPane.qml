pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The control view's preview of its selected item: a live channel plays muted in the picture
// with what is on now and next; a film or series shows its poster, rating and plot. Below, the
// button that opens it and the favourite button.
Item {
    id: root

    required property ControlViewModel model
    // Off while the pane is not shown: no preview plays then.
    property bool active: true
    readonly property var item: model.selected
    readonly property bool live: art.live
    readonly property var guide: model.paneGuide
    readonly property ThemeButton actionButton: action
    readonly property ThemeButton favoriteButton: heart
    readonly property LivePreview preview: player

    TileArt {
        id: art
        item: root.item
        app: root.model.app
    }

    Item {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        visible: root.item !== null && root.item !== undefined

        Rectangle {
            id: picture
            objectName: "picture"
            width: parent.width
            height: width * 9 / 16
            radius: 12
            clip: true
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.surfaceHi }
                GradientStop { position: 1; color: Theme.bg }
            }

            LivePreview {
                id: player
                objectName: "livePreview"
                anchors.fill: parent
                visible: root.live
                item: root.live && root.active ? root.item : null
                sound: false
                fit: "cover"
                delay: 600

                NetImage {
                    objectName: "logo"
                    anchors.fill: parent
                    anchors.margins: 18
                    url: root.live ? art.picture : ""
                    fit: "contain"
                    cacheWidth: 520
                }
            }

            NetImage {
                objectName: "poster"
                anchors.fill: parent
                visible: !root.live
                url: root.live ? "" : art.picture
                fit: "cover"
                cacheWidth: 520
            }

            Rectangle {
                objectName: "liveBadge"
                x: 10
                y: 10
                visible: root.live
                width: badgeText.implicitWidth + 16
                height: badgeText.implicitHeight + 4
                radius: 5
                color: Theme.live

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: qsTr("LIVE")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: Theme.caption
                    font.weight: 800
                    font.letterSpacing: 1.0
                }
            }
        }

        Text {
            id: name
            objectName: "name"
            anchors.top: picture.bottom
            anchors.topMargin: 12
            width: parent.width
            text: art.name
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.title
            font.weight: 800
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }

        Item {
            id: about
            objectName: "about"
            anchors.top: name.bottom
            anchors.topMargin: 6
            anchors.bottom: buttons.top
            anchors.bottomMargin: 8
            width: parent.width
            clip: true

            // A live channel: now, its progress, then what comes next at the bottom.
            Column {
                objectName: "now"
                width: parent.width
                visible: root.live && root.guide.current === true
                spacing: 0

                Text {
                    objectName: "nowTimes"
                    text: root.guide.times ?? ""
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: Theme.body
                    font.weight: 700
                }
                Item { width: 1; height: 2 }
                Text {
                    objectName: "nowTitle"
                    width: parent.width
                    text: root.guide.title ?? ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.heading
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 6 }
                Rectangle {
                    width: parent.width
                    height: 4
                    radius: 4
                    color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)

                    Rectangle {
                        objectName: "progressBar"
                        width: parent.width * (root.guide.progress ?? 0)
                        height: parent.height
                        radius: 4
                        color: Theme.accent
                    }
                }
            }

            Column {
                objectName: "upcoming"
                anchors.bottom: parent.bottom
                width: parent.width
                visible: root.live

                Repeater {
                    model: root.live ? (root.guide.upcoming ?? []) : []

                    delegate: Row {
                        id: next

                        required property var modelData

                        width: parent.width
                        topPadding: 4
                        spacing: 10

                        Text {
                            id: nextTime
                            text: next.modelData.time
                            textFormat: Text.PlainText
                            color: Theme.muted
                            font.pixelSize: Theme.body
                        }
                        Text {
                            width: next.width - nextTime.width - 10
                            text: next.modelData.title
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.body
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            Text {
                objectName: "noGuide"
                width: parent.width
                visible: root.live && root.guide.any !== true
                text: root.guide.empty ?? ""
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.body
                wrapMode: Text.Wrap
            }

            // A film or series: the rating and plot, faded where they overflow.
            Text {
                id: plot
                objectName: "plot"
                width: parent.width
                visible: !root.live
                text: root.model.selectedAbout
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.body
                lineHeight: 1.35
                wrapMode: Text.Wrap
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 40
                visible: !root.live && plot.implicitHeight > about.height
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Theme.bg }
                }
            }
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8

            ThemeButton {
                id: action
                objectName: "actionButton"
                text: root.model.actionText
                onClicked: root.model.openSelected()
            }

            ThemeButton {
                id: heart
                objectName: "favoriteButton"
                kind: ThemeButton.Kind.Tonal
                icon.name: root.model.selectedFavorite ? "favorite" : "favorite_border"
                icon.width: 20
                icon.height: 20
                Accessible.name: qsTr("Favorites")
                onClicked: root.model.toggleSelectedFavorite()
            }
        }
    }
}
