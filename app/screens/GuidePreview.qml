pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The panel over the guide (behaviour in GuidePreviewModel): the channel live in a video box
// whose size the "guideView" setting chooses, its programme, and Watch, Mini player and View; or,
// with the view off, only a slim bar to show the player again.
FocusScope {
    id: root
    objectName: "guidePreview"

    // The state objects; typed loosely, as their type names are singletons in QML.
    required property QtObject appState
    required property QtObject settings
    property var channel
    // The programme chosen on the guide, or null for what is on now.
    property var programme: null
    // The guide's channels: the play queue.
    property var channels: []
    readonly property GuidePreviewModel model: preview
    // The first button, for the focus to land on.
    readonly property Item firstButton: preview.off ? showPlayer : watchButton

    implicitHeight: preview.off ? offBar.height : panel.height

    GuidePreviewModel {
        id: preview
        appState: root.appState
        settings: root.settings
        playback: Playback
        channel: root.channel
        programme: root.programme
        channels: root.channels
        windowWidth: root.Window.width
        windowHeight: root.Window.height
        // Under a side rail the panel is narrower than the window: the box keeps inside it.
        availableWidth: root.width
    }

    // Black or white on the accent, whichever reads.
    readonly property color primaryInk: preview.primaryInk(Theme.accent)

    // A button of the panel: an 18-pixel icon, and its label only when the window is wide.
    component Action: FocusCard {
        id: action
        property string icon
        property string text
        property bool primary: false
        property bool wide: true
        property color primaryInk: "white"
        readonly property color ink: primary ? primaryInk : Theme.text
        readonly property real padH: wide ? 14 : 10
        readonly property real padV: wide ? 9 : 7

        width: actionRow.implicitWidth + 2 * padH + 2 * cardFrameWidth
        height: actionRow.implicitHeight + 2 * padV + 2 * cardFrameWidth
        radius: 20
        label: text

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: action.primary ? Theme.accent : Theme.wash

            Row {
                id: actionRow
                anchors.centerIn: parent
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: action.icon
                    size: 18
                    color: action.ink
                }
                Text {
                    objectName: "actionLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: action.wide
                    text: action.text
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: action.ink
                }
            }
        }
    }

    Item {
        id: offBar
        objectName: "offBar"
        visible: preview.off
        width: root.width
        height: showPlayer.height + 16

        Text {
            objectName: "hiddenText"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            text: (L10n.revision >= 0 ? L10n.tr("Player hidden") : "")
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Theme.muted
        }
        Action {
            id: showPlayer
            objectName: "showPlayer"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            icon: "visibility"
            wide: preview.wide
            text: (L10n.revision >= 0 ? L10n.tr("Show player") : "")
            onTap: preview.setView("compact")
        }
    }

    Item {
        id: panel
        objectName: "previewPanel"
        visible: !preview.off
        width: root.width
        height: 12 + (preview.theater ? videoBox.height + 12 + infoArea.height : Math.max(videoBox.height, infoArea.height))
                + 12

        Rectangle {
            id: videoBox
            objectName: "videoBox"
            x: 12
            y: 12
            width: preview.videoWidth
            height: preview.videoHeight
            radius: preview.theater ? 0 : 12
            color: preview.theater ? "black" : Theme.surfaceHi
            clip: true

            LivePreview {
                id: live
                objectName: "livePreview"
                anchors.fill: parent
                item: root.channel
                sound: false
                fit: preview.fit
                delay: 600

                NetImage {
                    objectName: "logo"
                    anchors.fill: parent
                    anchors.margins: 12
                    visible: preview.logo !== ""
                    url: preview.logo
                    fit: "contain"
                    cacheWidth: 520
                }
            }

            Rectangle {
                objectName: "liveBadge"
                x: 8
                y: 8
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 4
                radius: 4
                color: "#E53935"

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: (L10n.revision >= 0 ? L10n.tr("LIVE") : "")
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.ExtraBold
                    color: "white"
                }
            }
        }

        // The information and the buttons: beside the box, or below it for theater.
        Item {
            id: infoArea
            readonly property bool sideBySide: preview.theater && preview.wide
            x: preview.theater ? 12 : videoBox.x + videoBox.width + 16
            y: preview.theater ? videoBox.y + videoBox.height + 12 : 12
            width: preview.theater ? videoBox.width : panel.width - x - 12
            height: sideBySide ? Math.max(info.height, buttons.height)
                               : info.height + 12 + buttons.height

            Column {
                id: info
                width: infoArea.sideBySide ? infoArea.width - buttons.width - 16 : infoArea.width
                spacing: 4

                Text {
                    objectName: "channelName"
                    width: parent.width
                    text: preview.channelName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: Theme.muted
                }
                Text {
                    objectName: "programmeTitle"
                    width: parent.width
                    text: preview.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: preview.titleLines
                    font.pixelSize: preview.titleSize
                    font.weight: Font.ExtraBold
                    color: Theme.text
                }
                Text {
                    objectName: "timeLine"
                    width: parent.width
                    visible: text !== ""
                    text: preview.timeLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: Theme.muted
                }
                Text {
                    objectName: "description"
                    width: parent.width
                    visible: text !== ""
                    text: preview.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    font.pixelSize: 13
                    color: Theme.muted
                }
            }

            Flow {
                id: buttons
                objectName: "previewButtons"
                x: infoArea.sideBySide ? infoArea.width - width : 0
                y: infoArea.sideBySide ? 0 : info.height + 12
                width: infoArea.sideBySide ? watchButton.width + miniButton.width + viewButton.width + 2 * spacing
                                              : infoArea.width
                spacing: 8

                Action {
                    id: watchButton
                    wide: preview.wide
                    objectName: "watchButton"
                    icon: "play_arrow"
                    text: (L10n.revision >= 0 ? L10n.tr("Watch") : "")
                    primary: true
                    primaryInk: root.primaryInk
                    onTap: preview.watch(watchButton)
                }
                Action {
                    id: miniButton
                    wide: preview.wide
                    objectName: "miniButton"
                    icon: "picture_in_picture_alt"
                    text: (L10n.revision >= 0 ? L10n.tr("Mini player") : "")
                    onTap: preview.miniPlayer(miniButton)
                }
                Action {
                    id: viewButton
                    wide: preview.wide
                    objectName: "viewButton"
                    icon: "view_agenda"
                    text: (L10n.revision >= 0 ? L10n.tr("View") : "")
                    onTap: preview.openViewMenu(viewButton)
                }
            }
        }
    }
}
