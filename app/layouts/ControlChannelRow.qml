pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One numbered channel of the control view: its number in the list, the logo, the name with a
// heart for a favourite, what is on now with its progress and, when not compact, the time left.
// `guide` is ControlViewModel.rowGuide's answer.
FocusSurface {
    id: root

    property int number
    // A MediaItemPtr.
    property var channel
    property bool compact: false
    property bool favorite: false
    property var guide: ({})

    readonly property bool current: guide.current === true

    height: content.implicitHeight + 4
    radius: 12
    label: art.name

    TileArt {
        id: art
        item: root.channel
    }

    Rectangle {
        id: content
        objectName: "face"
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        implicitHeight: Math.max(logo.height, texts.implicitHeight) + 2 * (root.compact ? 7 : 8) + 2 * root.frameWidth
        radius: root.clipRadius
        color: root.focused ? Theme.surfaceHi : "transparent"

        Text {
            id: numberText
            objectName: "number"
            x: 10
            width: root.compact ? 30 : 40
            anchors.verticalCenter: parent.verticalCenter
            text: root.number
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.body
        }

        Rectangle {
            id: logo
            objectName: "logo"
            anchors.left: numberText.right
            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? 38 : 46
            height: width
            radius: 8
            color: Theme.surfaceHi
            clip: true

            NetImage {
                id: picture
                anchors.fill: parent
                url: art.picture
                fit: "contain"
                cacheWidth: 520
            }

            Icon {
                anchors.centerIn: parent
                visible: picture.failed
                name: "live_tv"
                size: 20
                color: Theme.muted
            }
        }

        Column {
            id: texts
            anchors.left: logo.right
            anchors.leftMargin: 12
            anchors.right: leftText.visible ? leftText.left : parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter

            Row {
                width: parent.width
                spacing: 6

                Text {
                    objectName: "name"
                    width: Math.min(implicitWidth, parent.width - (heart.visible ? heart.width + 6 : 0))
                    text: art.name
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.heading
                    font.weight: 700
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                Icon {
                    id: heart
                    objectName: "heart"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.favorite
                    name: "favorite"
                    size: 14
                    color: Theme.accent2
                }
            }

            Text {
                objectName: "nowTitle"
                width: parent.width
                text: root.guide.title ?? " "
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.body
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Item {
                width: parent.width
                height: 8
                visible: root.current

                Rectangle {
                    objectName: "progressTrack"
                    y: 4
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
        }

        Text {
            id: leftText
            objectName: "timeLeft"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            visible: !root.compact
            text: root.guide.left ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: Theme.muted
            font.pixelSize: Theme.label
        }
    }
}
