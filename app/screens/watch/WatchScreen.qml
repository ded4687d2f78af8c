pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The watch page over WatchScreenModel: a top bar with back and the heading, then the stage and
// the slots the information area and the side panel fill, arranged by WatchLayout: two columns
// from 900 wide, else the stage fixed over one scrolling list in a portrait window, else one
// scrolling list. The model sees keys before the focused control; Back leaves.
Rectangle {
    id: root

    // What the routing handed over, and the page's name as the other pages carry it.
    property var args: ({})
    readonly property string page: "WatchScreen"
    readonly property WatchScreenModel model: watch
    readonly property WatchLayout layout: watchLayout
    // Where the information area and the side panel go.
    readonly property Item infoSlot: info
    readonly property Item sideSlot: side

    color: Theme.bg
    focus: true
    Keys.onEscapePressed: root.leave()

    function leave() {
        if (StackView.view && StackView.view.currentItem === root)
            StackView.view.pop()
    }

    WatchScreenModel {
        id: watch
        playback: Playback
        view: root
        navigator: Navigator
    }

    WatchLayout {
        id: watchLayout
        width: root.width
        height: root.height
        live: watch.live
        qualities: watch.qualityRows.length
        seekSecs: SettingsState ? SettingsState.seekSecs : 10
    }

    Component.onCompleted: {
        watch.startWithArgs(root.args)
        // Known once the page has its parameters, and fixed from then on.
        watchLayout.channels = watch.channelCount
        root.forceActiveFocus()
    }
    Component.onDestruction: watch.close()
    StackView.onActivated: watch.activated()

    Row {
        id: topBar
        objectName: "watchTopBar"
        x: 12
        width: root.width - 24
        height: 56
        spacing: 8

        PlayerButton {
            objectName: "watchBack"
            anchors.verticalCenter: parent.verticalCenter
            label: qsTr("Back")
            onActivated: root.leave()

            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                size: 28
                color: Theme.text
            }
        }
        Text {
            objectName: "watchHeading"
            anchors.verticalCenter: parent.verticalCenter
            width: topBar.width - 56
            text: watch.heading
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.muted
            font.pixelSize: Theme.heading
            font.weight: Font.DemiBold
        }
    }

    // The stage sits fixed here in a portrait window, else at the top of the scrolling list.
    Item {
        id: fixedStage
        objectName: "watchFixedStage"
        y: topBar.height
        width: root.width
        height: watchLayout.portrait ? stageBox.height + 16 : 0
    }

    Flickable {
        id: mainList
        objectName: "watchMain"
        y: fixedStage.y + fixedStage.height
        width: watchLayout.wide ? root.width - watchLayout.sideWidth : root.width
        height: root.height - y
        contentHeight: mainColumn.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: mainColumn
            width: mainList.width
            spacing: 16

            Item {
                id: scrollStage
                width: parent.width
                height: watchLayout.portrait ? 0 : stageBox.height
            }
            Item {
                id: info
                objectName: "watchInfoSlot"
                x: 24
                width: parent.width - 48
                height: childrenRect.height

                Column {
                    width: parent.width

                    WatchInfo {
                        objectName: "watchInfo"
                        width: parent.width
                        visible: !watch.live
                        watch: root.model
                    }
                    WatchLiveInfo {
                        objectName: "watchLiveInfo"
                        width: parent.width
                        visible: watch.live
                        watch: root.model
                    }
                }
            }
            Item {
                id: sideInList
                width: parent.width
                height: watchLayout.wide ? 0 : side.height
            }
        }
    }

    Flickable {
        id: sideList
        objectName: "watchSide"
        visible: watchLayout.wide
        x: root.width - watchLayout.sideWidth
        y: topBar.height
        width: watchLayout.sideWidth
        height: root.height - y
        contentHeight: side.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
    }

    Item {
        id: side
        objectName: "watchSideSlot"
        parent: watchLayout.wide ? sideList.contentItem : sideInList
        x: 24
        width: parent.width - 48
        height: childrenRect.height

        WatchSide {
            objectName: "watchSidePanel"
            width: parent.width
            watch: root.model
        }
    }

    WatchStage {
        id: stageBox
        parent: watchLayout.portrait ? fixedStage : scrollStage
        x: 24
        y: watchLayout.portrait ? 8 : 0
        width: parent.width - 48
        height: width * 9 / 16
        watch: watch
        layout: watchLayout
    }
}
