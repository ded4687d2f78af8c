pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// The Guide tab (behaviour in GuideScreenModel): the preview of one channel, the channel filter
// bar, the category chips with the grid/list switch, and the programme grid or the now-and-next
// list. A home page embeds it with a focus callback: then it has no preview of its own.
FocusScope {
    id: root
    objectName: "guideScreen"

    required property AppState appState
    required property SettingsState settings
    // (channel, programme or null) for every focused channel and programme; null in the tab.
    property var focusCallback: null
    readonly property GuideScreenModel model: guide
    readonly property GuidePreview preview: previewPanel
    readonly property FilterBar filterBar: bar
    readonly property ChipRow chipRow: chips
    // The grid or the now-and-next list while one is shown.
    readonly property Item body: gridBody.count > 0 ? gridBody.itemAt(0) : listBody.count > 0 ? listBody.itemAt(0) : null

    GuideScreenModel {
        id: guide
        navigator: Navigator
        app: root.appState
        settings: root.settings
        focusCallback: root.focusCallback
    }

    Component.onCompleted: guide.startAfterFirstFrame(root)

    Text {
        objectName: "nothingText"
        anchors.centerIn: parent
        visible: guide.nothing
        text: guide.nothingText
        textFormat: Text.PlainText
        font.pixelSize: Theme.heading
        color: Theme.muted
    }

    GuidePreview {
        id: previewPanel
        width: parent.width
        height: visible ? implicitHeight : 0
        visible: !guide.nothing && guide.showPreview
        appState: root.appState
        settings: root.settings
        channel: guide.previewChannel
        programme: guide.previewProgramme
        channels: guide.channels
    }

    ChannelFilterBar {
        id: bar
        objectName: "filterBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: previewPanel.bottom
        visible: !guide.nothing
        appState: root.appState
        count: guide.count
    }

    Item {
        id: chipBar
        objectName: "chipBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        height: chips.implicitHeight + 8
        visible: !guide.nothing

        ChipRow {
            id: chips
            objectName: "chips"
            anchors.left: parent.left
            anchors.right: switcher.visible ? switcher.left : parent.right
            anchors.rightMargin: 8
            height: parent.height
            leftMargin: 12
            rightMargin: 12
            labels: guide.chips
            selected: guide.chip
            onSelect: index => guide.choose(index)
        }

        // Grid or list: two segments, the chosen one filled.
        Rectangle {
            id: switcher
            objectName: "modeSwitch"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: guide.canSwitch
            width: segments.implicitWidth + 8
            height: segments.implicitHeight + 8
            radius: height / 2
            color: Theme.wash

            Row {
                id: segments
                anchors.centerIn: parent

                Repeater {
                    model: [{ mode: "grid", icon: "grid_view" }, { mode: "list", icon: "view_list" }]

                    FocusSurface {
                        id: segment
                        required property var modelData
                        readonly property bool chosen: guide.mode === modelData.mode
                        objectName: modelData.mode + "Segment"
                        width: 52
                        height: 40
                        radius: 20
                        label: modelData.mode
                        onTap: guide.setMode(segment.modelData.mode)

                        Rectangle {
                            anchors.fill: parent
                            radius: segment.clipRadius
                            color: segment.chosen ? Theme.accent : "transparent"

                            Icon {
                                anchors.centerIn: parent
                                name: segment.modelData.icon
                                size: 20
                                color: segment.chosen ? Theme.onAccent : Theme.text
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        id: bodyArea
        objectName: "bodyArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: chipBar.bottom
        anchors.bottom: parent.bottom
        visible: !guide.nothing

        Column {
            anchors.centerIn: parent
            visible: guide.body === "loading"
            spacing: 12
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: guide.body === "loading"
            }
            Text {
                objectName: "loadingText"
                text: qsTr("Loading guide…")
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                color: Theme.muted
            }
        }

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 560)
            visible: guide.body === "error"
            spacing: 12
            Text {
                objectName: "errorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: guide.errorText
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                color: Theme.accent
            }
            ThemeButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: ThemeButton.Kind.Text
                text: qsTr("Retry")
                onClicked: guide.retry()
            }
        }

        // A new grid each time one is shown: after a load, and after the list.
        Repeater {
            id: gridBody
            model: guide.body === "grid" ? 1 : 0

            GuideGrid {
                width: bodyArea.width
                height: bodyArea.height
                app: root.appState
                settings: root.settings
                channels: guide.channels
                focusOp: (channel, programme) => guide.focused(channel, programme)
                pick: (channel, programme) => guide.pick(channel, programme)
            }
        }

        Repeater {
            id: listBody
            model: guide.body === "list" ? 1 : 0

            NowNextList {
                id: list
                width: bodyArea.width
                height: bodyArea.height
                rows: guide.nowNext
                onPressed: (row, channel) => guide.press(channel)
            }
        }
    }
}
