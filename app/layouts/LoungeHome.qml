pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The lounge home: a large stage playing the current channel with its number, name and what is
// on now, over the channel filter bar, the category chips and a strip of channel tiles.
// Behaviour in LoungeHomeModel.
FocusScope {
    id: root
    objectName: "loungeHome"

    property HomeModel home
    readonly property LoungeHomeModel model: lounge
    readonly property bool wide: lounge.wide
    readonly property FocusSurface stage: stageSurface
    readonly property ListView strip: stripList
    readonly property ChipRow chipRow: chips
    readonly property FilterBar filterBar: bar

    LoungeHomeModel {
        id: lounge
        app: root.home ? root.home.app : null
        settings: root.home ? root.home.settings : null
        navigator: Navigator
        width: root.Window.width > 0 ? root.Window.width : root.width
        tv: TvScope.tv
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: !lounge.hasLive
        text: qsTr("No live channels in this source.")
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.heading
    }

    Item {
        anchors.fill: parent
        visible: lounge.hasLive

        FocusSurface {
            id: stageSurface
            objectName: "stage"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bar.top
            anchors.leftMargin: root.wide ? 24 : 12
            anchors.rightMargin: root.wide ? 24 : 12
            anchors.topMargin: root.wide ? 16 : 8
            anchors.bottomMargin: 6
            radius: root.wide ? 18 : 14
            label: lounge.stageLabel
            onTap: lounge.openCurrent()

            Rectangle {
                anchors.fill: parent
                radius: stageSurface.clipRadius
                color: "black"
                clip: true

                LivePreview {
                    objectName: "livePreview"
                    anchors.fill: parent
                    visible: lounge.hasChannel
                    item: lounge.channel
                    sound: false
                    fit: "cover"
                    delay: 600

                    Rectangle {
                        anchors.fill: parent
                        color: Theme.surfaceHi

                        Icon {
                            anchors.centerIn: parent
                            name: "play_circle_outline"
                            size: root.wide ? 96 : 64
                            color: Theme.muted
                        }
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.45; color: "transparent" }
                        GradientStop { position: 1; color: "#B3000000" }
                    }
                }

                // The number, and the name over what is on now, on one bottom line.
                Row {
                    objectName: "info"
                    visible: lounge.hasChannel
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: root.wide ? 28 : 16
                    anchors.rightMargin: root.wide ? 28 : 16
                    anchors.bottomMargin: root.wide ? 22 : 12
                    spacing: root.wide ? 18 : 12

                    Text {
                        id: number
                        objectName: "number"
                        y: parent.height - height
                        text: lounge.number
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: root.wide ? 64 : 40
                        font.weight: 800
                        lineHeight: 1
                    }
                    Column {
                        y: parent.height - height - (root.wide ? 8 : 4)
                        width: parent.width - number.width - parent.spacing

                        Text {
                            objectName: "name"
                            width: parent.width
                            text: lounge.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: root.wide ? 30 : 20
                            font.weight: 800
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "nowLine"
                            width: parent.width
                            text: lounge.nowLine
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.85)
                            font.pixelSize: root.wide ? 18 : 14
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        ChannelFilterBar {
            id: bar
            objectName: "filterBar"
            anchors.bottom: chips.top
            width: parent.width
            appState: lounge.app
            count: lounge.count
        }

        ChipRow {
            id: chips
            objectName: "chips"
            anchors.bottom: stripBox.top
            width: parent.width
            height: implicitHeight + 16
            topMargin: 8
            bottomMargin: 8
            leftMargin: 12
            rightMargin: 12
            labels: lounge.chips
            selected: lounge.chosenChip
            onSelect: index => lounge.choose(index)
        }

        Item {
            id: stripBox
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width
            height: (root.wide ? 96 : 84) + 12

            Text {
                objectName: "noMatchText"
                anchors.centerIn: parent
                visible: lounge.count === 0
                text: qsTr("No channels match the filter.")
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.body
            }

            ListView {
                id: stripList
                objectName: "strip"
                anchors.fill: parent
                visible: lounge.count > 0
                orientation: ListView.Horizontal
                spacing: 10
                leftMargin: root.wide ? 24 : 12
                rightMargin: root.wide ? 24 : 12
                topMargin: 6
                bottomMargin: 6
                clip: true
                cacheBuffer: 400
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: lounge.items

                delegate: FocusSurface {
                    id: tile

                    required property int index
                    required property string name
                    required property string poster
                    readonly property bool current: index === lounge.position

                    objectName: "tile" + index
                    width: root.wide ? 190 : 140
                    height: stripList.height - 12
                    radius: 12
                    label: (index + 1) + " " + name
                    onTap: lounge.select(index)
                    onLongPress: lounge.hold(tile, index)
                    onFocusChange: focused => {
                        if (focused)
                            lounge.focusTile(index);
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: tile.clipRadius
                        color: tile.current ? Theme.accent : Theme.surface

                        Item {
                            anchors.fill: parent
                            anchors.margins: 10

                            Item {
                                id: topRow
                                width: parent.width
                                height: parent.height - tileName.height

                                Text {
                                    id: tileNumber
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tile.index + 1
                                    textFormat: Text.PlainText
                                    font.pixelSize: root.wide ? 20 : 16
                                    font.weight: 800
                                    color: tile.current ? Theme.bg : Theme.accent
                                }
                                NetImage {
                                    x: tileNumber.width + 8
                                    width: parent.width - x
                                    height: parent.height
                                    url: tile.poster
                                    fit: "contain"
                                    cacheWidth: 520
                                }
                            }
                            Text {
                                id: tileName
                                anchors.bottom: parent.bottom
                                width: parent.width
                                text: tile.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: root.wide ? 16 : 14
                                font.weight: 700
                                color: tile.current ? Theme.bg : Theme.text
                            }
                        }
                    }
                }
            }
        }
    }
}
