pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The wall's pane of the title shown: wide, a framed box with the poster or logo above the name,
// the meta line and the plot; narrow, a strip under the wall with the texts and a heart that
// keeps the title in My list.
Item {
    id: root

    required property WallHomeModel model
    readonly property bool wide: model.wide
    readonly property bool live: model.live
    readonly property Text nameText: name
    readonly property Text metaText: meta
    readonly property Text plotText: plot
    readonly property FocusSurface heartButton: heart

    implicitHeight: wide ? 0 : Math.max(texts.implicitHeight, heart.height) + 20 + 1

    TileArt {
        id: art
        item: root.model.shown
        app: root.model.app
    }

    Rectangle {
        objectName: "frame"
        anchors.fill: parent
        anchors.topMargin: root.wide ? 12 : 0
        anchors.rightMargin: root.wide ? 12 : 0
        anchors.bottomMargin: root.wide ? 12 : 0
        radius: root.wide ? 16 : 0
        color: Theme.surface
        border.width: root.wide ? 1 : 0
        border.color: Theme.line
        clip: true

        Rectangle {
            objectName: "topLine"
            width: parent.width
            height: 1
            visible: !root.wide
            color: Theme.line
        }

        Item {
            id: pictureArea
            objectName: "pictureArea"
            x: 16
            y: 16
            width: parent.width - 32
            height: root.wide ? (root.live ? 130 : 210) : 0
            visible: root.wide

            Rectangle {
                objectName: "picture"
                anchors.centerIn: parent
                height: parent.height
                width: root.live ? height * 1.6 : height * 2 / 3
                radius: 10
                color: Theme.surfaceHi
                clip: true

                NetImage {
                    anchors.fill: parent
                    url: root.wide ? art.picture : ""
                    fit: root.live ? "contain" : "cover"
                    cacheWidth: 520
                }
            }
        }

        Column {
            id: texts
            x: 16
            y: root.wide ? pictureArea.y + pictureArea.height + 12 : 10
            width: parent.width - 32 - (root.wide ? 0 : heart.width + 12)

            Text {
                id: name
                objectName: "name"
                width: parent.width
                text: root.model.name
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: root.wide ? Theme.title : Theme.heading
                font.weight: 800
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Item { width: 1; height: meta.visible ? 4 : 0 }
            Text {
                id: meta
                objectName: "meta"
                width: parent.width
                visible: text !== ""
                text: root.model.meta
                textFormat: Text.PlainText
                color: Theme.accent2
                font.pixelSize: root.wide ? Theme.heading : Theme.label
            }
            Item { width: 1; height: plot.visible ? 8 : 0 }
            Text {
                id: plot
                objectName: "plot"
                width: parent.width
                visible: text !== ""
                text: root.model.plot
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: root.wide ? Theme.body : Theme.label
                lineHeight: 1.35
                maximumLineCount: root.wide ? 12 : 4
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }

        FocusSurface {
            id: heart
            objectName: "heartButton"
            x: parent.width - width - 16
            anchors.verticalCenter: parent.verticalCenter
            width: 40 + 2 * frameWidth
            height: width
            radius: width / 2
            visible: !root.wide
            label: root.model.favoriteTip
            onTap: root.model.toggleShownFavorite()

            Icon {
                anchors.centerIn: parent
                name: root.model.favorite ? "favorite" : "favorite_border"
                size: 24
                color: Theme.accent
            }

            T.ToolTip {
                visible: heart.hovered
                delay: 600
                text: heart.label
                contentItem: Text {
                    text: heart.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.label
                    color: Theme.text
                }
                background: Rectangle {
                    radius: 6
                    color: Theme.surfaceHi
                }
            }
        }
    }
}
