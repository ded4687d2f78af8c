pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// "Who's watching?": one tile per profile, the current one focused first. A tile switches to
// its profile (asking for the PIN when the profiles' rules want it); `chosen` follows when the
// switch is done, for a page to close.
Rectangle {
    id: root

    required property ProfilesState profiles
    readonly property bool tv: TvScope.tv
    readonly property real tileWidth: tv ? 150 : 110
    readonly property real avatarSize: tv ? 120 : 88

    signal chosen()

    color: Theme.bg

    ProfilePickerModel {
        id: picker
        profiles: root.profiles
        onChosen: root.chosen()
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 96)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: parent.width - 48
            x: 24
            y: Math.max(48, (parent.height - implicitHeight) / 2)
            spacing: 36

            Text {
                objectName: "pickerTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Who's watching?")
                textFormat: Text.PlainText
                font.pixelSize: root.tv ? Theme.display * 1.6 : Theme.display
                font.weight: 800
                color: Theme.text
            }

            Flow {
                objectName: "tiles"
                readonly property int perRow: Math.max(1, Math.floor((parent.width + spacing) / (root.tileWidth + spacing)))
                width: Math.min(parent.width, Math.min(tiles.count, perRow) * (root.tileWidth + spacing) - spacing)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 28

                Repeater {
                    id: tiles
                    model: picker

                    FocusSurface {
                        id: tile

                        required property int index
                        required property string name
                        required property bool kids
                        required property bool lockBadge
                        required property color discColor
                        required property string letter

                        objectName: "tile" + index
                        width: root.tileWidth
                        height: face.implicitHeight + 16
                        radius: 16
                        label: name
                        autofocus: index === picker.currentRow
                        onTap: picker.choose(tile, index)

                        Column {
                            id: face
                            y: 8
                            width: parent.width
                            spacing: 8

                            Item {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: root.avatarSize
                                height: root.avatarSize

                                ProfileAvatar {
                                    size: root.avatarSize
                                    discColor: tile.discColor
                                    letter: tile.letter
                                }
                                Rectangle {
                                    objectName: "lockBadge"
                                    visible: tile.lockBadge
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    width: root.avatarSize * 0.32
                                    height: width
                                    radius: width / 2
                                    color: Theme.surfaceHi
                                    border.width: 2
                                    border.color: Theme.bg

                                    Icon {
                                        anchors.centerIn: parent
                                        name: "lock"
                                        size: parent.width * 0.6
                                        color: Theme.text
                                    }
                                }
                            }
                            Text {
                                objectName: "name"
                                width: parent.width - 8
                                anchors.horizontalCenter: parent.horizontalCenter
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: root.tv ? Theme.title : Theme.heading
                                font.weight: 600
                                color: Theme.text
                            }
                            Text {
                                objectName: "kids"
                                visible: tile.kids
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTr("Kids")
                                textFormat: Text.PlainText
                                font.pixelSize: root.tv ? Theme.heading : Theme.label
                                font.weight: 600
                                color: Theme.accent
                            }
                        }
                    }
                }
            }
        }
    }
}
