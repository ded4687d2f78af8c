pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The theme picker (ThemePickerModel): the accent swatches and the hue slider, then the
// background chips with a preview of each, and the note on layouts that paint their own
// backdrop. As tall as its content; the page holding it scrolls. Nothing here takes the focus
// by itself.
Item {
    id: root

    required property SettingsState settings
    readonly property ThemePickerModel model: picker

    implicitHeight: column.implicitHeight + 4 + 8

    ThemePickerModel {
        id: picker
        settings: root.settings
    }

    Column {
        id: column
        x: 16
        y: 4
        width: Math.max(0, root.width - 32)
        spacing: 10

        Text {
            width: parent.width
            text: qsTr("Accent color")
            textFormat: Text.PlainText
            font.pixelSize: Theme.label
            font.bold: true
            color: Theme.muted
        }

        Flow {
            objectName: "swatches"
            width: parent.width
            spacing: 10

            Repeater {
                model: picker.swatches

                FocusSurface {
                    id: swatch

                    required property var modelData
                    required property int index
                    readonly property bool selected: index === picker.accentIndex

                    objectName: "swatch" + index
                    width: 44 + 2 * frameWidth
                    height: width
                    radius: 22
                    label: modelData.label
                    onTap: picker.pickAccent(swatch.index)

                    Rectangle {
                        objectName: "circle"
                        anchors.centerIn: parent
                        width: 44
                        height: 44
                        radius: 22
                        color: swatch.modelData.own ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.14)
                                                    : swatch.modelData.color
                        border.width: swatch.selected ? 3 : 0
                        border.color: Theme.text

                        Icon {
                            anchors.centerIn: parent
                            visible: swatch.modelData.own
                            name: "auto_awesome"
                            size: 20
                            color: Theme.text
                        }
                        Icon {
                            objectName: "check"
                            anchors.centerIn: parent
                            visible: swatch.selected && !swatch.modelData.own
                            name: "check"
                            size: 22
                            color: swatch.modelData.check
                        }
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 12

            Icon {
                id: hueIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "palette"
                size: 20
                color: Theme.muted
            }
            TvSlider {
                id: hue
                objectName: "hue"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - hueIcon.width - parent.spacing
                from: 0
                to: 360
                divisions: 72
                value: picker.hue
                label: qsTr("Hue")
                activeColor: picker.sliderColor
                Accessible.name: qsTr("Hue")
                onMoved: picker.moveHue(hue.value)
            }
        }

        Text {
            width: parent.width
            text: qsTr("Background")
            textFormat: Text.PlainText
            font.pixelSize: Theme.label
            font.bold: true
            color: Theme.muted
        }

        Flow {
            objectName: "chips"
            width: parent.width
            spacing: 10

            Repeater {
                model: picker.chips

                FocusSurface {
                    id: chip

                    required property var modelData
                    required property int index
                    readonly property bool selected: index === picker.backgroundIndex

                    objectName: "chip_" + modelData.key
                    width: 108 + 2 * frameWidth
                    height: face.implicitHeight + 2 * frameWidth
                    radius: 14
                    label: modelData.spoken
                    onTap: picker.pickBackground(chip.index)

                    Rectangle {
                        id: face
                        anchors.fill: parent
                        implicitHeight: chipColumn.implicitHeight + 16
                        radius: chip.clipRadius
                        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, chip.selected ? 0.18 : 0.08)

                        Column {
                            id: chipColumn
                            x: 8
                            y: 8
                            width: parent.width - 16
                            spacing: 6

                            Rectangle {
                                objectName: "preview"
                                width: parent.width
                                height: 44
                                radius: 8
                                color: chip.modelData.bg
                                border.width: chip.selected ? 2.5 : 1
                                border.color: chip.selected ? Theme.accent
                                                            : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.2)

                                Rectangle {
                                    objectName: "card"
                                    x: 6
                                    y: parent.height - height - 6
                                    width: 46
                                    height: 14
                                    radius: 4
                                    color: chip.modelData.surface

                                    Rectangle {
                                        x: 4
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 18
                                        height: 4
                                        radius: 2
                                        color: chip.modelData.text
                                    }
                                }
                            }
                            Text {
                                objectName: "chipLabel"
                                width: parent.width
                                text: chip.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.caption
                                font.weight: chip.selected ? Font.ExtraBold : Font.Medium
                                color: Theme.text
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "note"
            width: parent.width
            visible: text !== ""
            text: picker.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.label
            color: Theme.muted
        }
    }
}
