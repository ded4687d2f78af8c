pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The layout picker (LayoutPickerModel): the offer to go back, then each group's heading and
// cards in rows for the width. As tall as its content; the page holding it scrolls. Nothing
// here takes the focus by itself, so the page decides where the focus starts.
Item {
    id: root

    required property SettingsState settings
    readonly property LayoutPickerModel model: picker

    implicitHeight: column.implicitHeight + 4 + 8

    LayoutPickerModel {
        id: picker
        settings: root.settings
        width: Math.max(0, root.width - 32)
    }

    Column {
        id: column
        x: 16
        y: 4
        width: picker.width

        FocusSurface {
            id: offer
            objectName: "goBack"
            width: parent.width
            height: visible ? offerRow.implicitHeight + 24 + 2 * offer.frameWidth : 0
            visible: picker.offerShown
            radius: 12
            label: picker.offerLabel
            onTap: picker.goBack()

            Rectangle {
                anchors.fill: parent
                radius: offer.clipRadius
                color: Theme.surfaceHi

                Row {
                    id: offerRow
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 28
                    spacing: 10

                    Icon {
                        id: undo
                        anchors.verticalCenter: parent.verticalCenter
                        name: "undo"
                        size: 20
                        color: Theme.accent
                    }
                    Text {
                        objectName: "offerText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - undo.width - parent.spacing
                        text: picker.offerText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.body
                        font.weight: 700
                        color: Theme.text
                    }
                }
            }
        }
        Item {
            width: 1
            height: 12
            visible: offer.visible
        }

        Repeater {
            model: picker.groups

            Column {
                id: group

                // Null for a moment when the picker goes: its model's groups go before this.
                required property LayoutPickerGroup modelData

                objectName: "group_" + (group.modelData?.name ?? "")
                width: column.width

                Column {
                    objectName: "heading"
                    x: 2
                    width: parent.width - 4
                    topPadding: 6
                    bottomPadding: 8

                    Text {
                        width: parent.width
                        text: group.modelData?.label ?? ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.heading
                        font.weight: 800
                        color: Theme.accent
                    }
                    Text {
                        width: parent.width
                        text: group.modelData?.description ?? ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.label
                        color: Theme.muted
                    }
                }

                Repeater {
                    model: group.modelData?.rows ?? []

                    Row {
                        id: line

                        required property var modelData
                        required property int index

                        objectName: "row_" + (group.modelData?.name ?? "") + "_" + line.index
                        spacing: picker.columnGap
                        bottomPadding: picker.rowGap

                        Repeater {
                            model: line.modelData

                            Item {
                                id: cell

                                required property var modelData

                                width: picker.cardWidth
                                height: childrenRect.height

                                // An empty cell completes a short row and draws nothing.
                                Repeater {
                                    model: cell.modelData ? [cell.modelData] : []

                                    LayoutCard {
                                        id: shown

                                        required property LayoutPickerCard modelData

                                        width: cell.width
                                        height: shown.implicitHeight
                                        card: shown.modelData
                                        onPicked: picker.pick(shown.modelData.layout)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
