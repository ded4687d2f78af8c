pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// "Cast to TV": the running cast, the devices of the last search and the search itself
// (CastSheetModel). Opened by showCastSheet.
SheetFrame {
    id: root
    objectName: "castSheet"

    required property CastSheetModel sheet
    readonly property Flickable body: flick

    maxWidth: 640
    maxHeightFraction: 0.8
    background: Rectangle { color: Theme.mediaSurface; radius: 16 }

    onOpened: {
        const first = root.sheet.casting ? pauseButton : searchRow
        first.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: root.sheet
        function onCloseRequested() { root.close() }
    }

    // Rows over the player's dark look.
    component Row: SheetRow {
        x: 0
        width: column.width
        iconColor: Theme.overMedia
        titleColor: Theme.overMedia
        detailColor: Qt.rgba(1, 1, 1, 0.6)
        selectedColor: Theme.mediaAccent
    }

    component IconButton: FocusSurface {
        id: button
        property string icon
        width: 48
        height: 48
        radius: 24
        Icon {
            anchors.centerIn: parent
            name: button.icon
            size: 28
            color: "white"
        }
        ToolTip.visible: button.hovered
        ToolTip.text: button.label
    }

    Flickable {
        id: flick
        objectName: "sheetBody"
        anchors.fill: parent
        implicitWidth: 600
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: flick.width
            spacing: 6

            Item {
                width: parent.width
                height: 40
                Text {
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Cast to TV")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.title
                    font.weight: 800
                    color: "white"
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: badge.implicitWidth + 14
                    height: badge.implicitHeight + 6
                    radius: 6
                    color: "transparent"
                    border.color: Theme.mediaAccent
                    border.width: 1
                    Text {
                        id: badge
                        objectName: "badge"
                        anchors.centerIn: parent
                        text: qsTr("EXPERIMENTAL")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.caption
                        font.weight: 800
                        color: Theme.mediaAccent
                    }
                }
            }

            Item {
                objectName: "castingRow"
                visible: root.sheet.casting
                width: parent.width
                height: visible ? 64 : 0
                Icon {
                    id: connectedIcon
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "cast_connected"
                    size: 26
                    color: Theme.mediaAccent
                }
                Column {
                    anchors.left: connectedIcon.right
                    anchors.leftMargin: 16
                    anchors.right: buttonsBox.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "castingTo"
                        width: parent.width
                        text: root.sheet.castingTo
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.heading
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    Text {
                        objectName: "castTitle"
                        width: parent.width
                        text: root.sheet.castTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.label
                        color: Qt.rgba(1, 1, 1, 0.6)
                    }
                }
                Item {
                    id: buttonsBox
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 104
                    height: 48
                    IconButton {
                        id: pauseButton
                        objectName: "pauseButton"
                        icon: root.sheet.paused ? "play_arrow" : "pause"
                        label: root.sheet.paused ? qsTr("Resume") : qsTr("Pause")
                        onTap: root.sheet.togglePause()
                    }
                    IconButton {
                        objectName: "stopButton"
                        x: 56
                        icon: "stop"
                        label: qsTr("Stop casting")
                        onTap: root.sheet.stopCasting()
                    }
                }
            }

            Text {
                objectName: "error"
                visible: text !== ""
                width: parent.width
                leftPadding: 14
                text: root.sheet.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.body
                color: Theme.error
            }

            Item {
                objectName: "busyRow"
                visible: root.sheet.busyText !== ""
                width: parent.width
                height: visible ? 44 : 0
                BusyIndicator {
                    id: spinner
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    running: parent.visible
                }
                Text {
                    objectName: "busyText"
                    anchors.left: spinner.right
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.sheet.busyText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.body
                    color: "white"
                }
            }

            // Asked before a stream address with the provider login first goes to a device.
            Column {
                objectName: "consent"
                visible: root.sheet.consentQuestion !== ""
                width: parent.width
                spacing: 10
                onVisibleChanged: if (visible) allowButton.forceActiveFocus(Qt.TabFocusReason)
                Text {
                    objectName: "consentQuestion"
                    width: parent.width
                    leftPadding: 14
                    rightPadding: 14
                    text: root.sheet.consentQuestion
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.body
                    color: "white"
                }
                Flow {
                    x: 14
                    width: parent.width - 28
                    spacing: 12
                    ThemeButton {
                        id: allowButton
                        objectName: "allowDevice"
                        text: qsTr("Cast")
                        kind: ThemeButton.Kind.Filled
                        onClicked: root.sheet.allowDevice()
                    }
                    ThemeButton {
                        objectName: "refuseDevice"
                        text: qsTr("Cancel")
                        kind: ThemeButton.Kind.Text
                        onClicked: {
                            root.sheet.refuseDevice()
                            searchRow.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
            }

            Repeater {
                id: deviceRows
                model: root.sheet.devices

                Row {
                    required property var modelData
                    required property int index
                    objectName: "device" + index
                    icon: "cast"
                    title: modelData.name
                    detail: modelData.host
                    selected: modelData.selected
                    opacity: root.sheet.connecting ? 0.5 : 1
                    onTap: root.sheet.pick(index)
                }
            }

            Row {
                objectName: "noneFound"
                visible: root.sheet.noneFound
                height: visible ? implicitHeight : 0
                icon: "info_outline"
                iconColor: Qt.rgba(1, 1, 1, 0.6)
                title: qsTr("No devices found")
                detail: qsTr("Put this device and the TV on the same Wi-Fi, then search again.")
            }

            Row {
                id: searchRow
                objectName: "searchAgain"
                icon: "refresh"
                title: qsTr("Search again")
                opacity: root.sheet.scanning ? 0.5 : 1
                onTap: root.sheet.searchAgain()
            }

            Text {
                objectName: "help"
                width: parent.width
                leftPadding: 14
                rightPadding: 14
                topPadding: 6
                text: qsTr("Works with Chromecast and TVs with Chromecast built in. The TV opens the stream itself, so a provider that allows one connection at a time will count two. Streams a Chromecast cannot play (some codecs, or a provider that checks the device) will fail. For AirPlay, use Screen Mirroring from the system menu.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.label
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
    }
}
