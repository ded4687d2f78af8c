pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The application icon picker (AppIconPickerModel): one tile per icon, the current one with an
// accent border and a check. As tall as its content; nothing here takes the focus by itself.
Item {
    id: root

    required property SettingsState settings
    readonly property AppIconPickerModel model: picker

    implicitHeight: tiles.implicitHeight + 8

    AppIconPickerModel {
        id: picker
        settings: root.settings
        changer: AppIconChanger
    }

    Flow {
        id: tiles
        objectName: "iconTiles"
        x: 16
        y: 4
        width: Math.max(0, root.width - 32)
        spacing: 14

        Repeater {
            model: picker.tiles

            FocusSurface {
                id: tile

                required property var modelData
                required property int index
                readonly property bool selected: index === picker.current

                objectName: "icon_" + modelData.name
                width: 104 + 2 * frameWidth
                height: face.implicitHeight + 2 * frameWidth
                radius: 16
                label: picker.spoken[index] ?? ""
                onTap: picker.choose(tile.index, tile)

                Rectangle {
                    id: face
                    objectName: "face"
                    anchors.fill: parent
                    implicitHeight: column.implicitHeight + 20
                    radius: 14
                    color: Theme.surface
                    border.width: tile.selected ? 2 : 0
                    border.color: Theme.accent

                    Column {
                        id: column
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 8

                        Image {
                            objectName: "picture"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 72
                            height: 72
                            sourceSize.width: 144
                            sourceSize.height: 144
                            source: tile.modelData.source
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            // Four small pictures: kept by their tiles, not by the process-wide cache.
                            cache: false
                        }
                        Row {
                            width: parent.width
                            spacing: 4

                            Icon {
                                id: check
                                objectName: "check"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: tile.selected
                                name: "check_circle"
                                size: 16
                                color: Theme.accent
                            }
                            Text {
                                objectName: "iconLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - (check.visible ? check.width + parent.spacing : 0)
                                text: tile.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.label
                                font.bold: true
                                color: Theme.text
                            }
                        }
                    }
                }
            }
        }
    }
}
