pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The watch page's 16:9 stage, white on black: the video with its subtitle line (an empty box
// while the full player has the engine), the spinner with the stall line under it, the error
// banner, the up-next card, the notice chip and the control bar, in that order. Pointer movement shows the controls; a tap plays or pauses once
// no second tap follows, a double tap opens the full player.
Rectangle {
    id: root

    required property WatchScreenModel watch
    required property WatchLayout layout

    objectName: "watchStage"
    color: "black"
    radius: layout.stageRadius
    clip: true

    VideoOutput {
        objectName: "watchVideo"
        anchors.fill: parent
        engine: root.watch.engine
    }

    // The engine draws no subtitles of its own here.
    SubtitleText {
        objectName: "watchSubtitles"
        anchors.fill: parent
        text: root.watch.engine ? root.watch.engine.subtitleText : ""
        followSettings: true
        sizeFactor: 0.6
        minPixels: 14
        maxPixels: 40
        bottomGap: 44
        sideGap: 16
    }

    MouseArea {
        objectName: "watchTaps"
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: root.watch.showControls()
        onClicked: root.watch.tap()
        onDoubleClicked: root.watch.doubleTap()
    }

    BusyIndicator {
        id: spinner
        objectName: "watchSpinner"
        anchors.centerIn: parent
        running: root.watch.spinner
        visible: root.watch.spinner
    }

    Text {
        objectName: "watchStallLine"
        visible: text !== ""
        anchors.top: spinner.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 520)
        horizontalAlignment: Text.AlignHCenter
        text: root.watch.stallLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mediaText
        font.pixelSize: Theme.body
    }

    Column {
        objectName: "watchError"
        visible: root.watch.error !== ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 8

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 40
            color: Theme.mediaAccent
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This did not play.")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.title
            font.bold: true
        }
        Text {
            objectName: "watchErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.watch.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Theme.mediaText
            font.pixelSize: Theme.body
        }
    }

    Rectangle {
        objectName: "watchUpNext"
        visible: root.watch.upNext !== ""
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 72
        width: Math.min(300, parent.width - 32)
        height: upNextColumn.implicitHeight + 24
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.8)

        Column {
            id: upNextColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6

            Text {
                width: parent.width
                text: L10n.fill(qsTr("Next episode in {n}"), {n: root.watch.countdown})
                textFormat: Text.PlainText
                color: Theme.mediaText
                font.pixelSize: Theme.label
            }
            Text {
                width: parent.width
                text: root.watch.upNext
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: Theme.body
                font.bold: true
            }
            Row {
                spacing: 8
                ThemeButton {
                    objectName: "watchPlayNow"
                    text: qsTr("Play now")
                    kind: ThemeButton.Kind.Filled
                    onClicked: root.watch.playUpNext()
                }
                ThemeButton {
                    objectName: "watchCancelNext"
                    text: qsTr("Cancel")
                    kind: ThemeButton.Kind.Text
                    onClicked: root.watch.cancelUpNext()
                }
            }
        }
    }

    Rectangle {
        objectName: "watchToast"
        visible: root.watch.toast !== ""
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 16
        width: Math.min(toastText.implicitWidth + 24, parent.width - 32)
        height: toastText.implicitHeight + 12
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.75)

        Text {
            id: toastText
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            verticalAlignment: Text.AlignVCenter
            text: root.watch.toast
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: Theme.body
        }
    }

    WatchControlBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        watch: root.watch
        layout: root.layout
    }

    // Rounded corners over the picture too: the page's colour on the corners, which costs no
    // extra layer.
    Rectangle {
        visible: root.radius > 0
        anchors.fill: parent
        anchors.margins: -8
        radius: root.radius + 8
        color: "transparent"
        border.width: 8
        border.color: Theme.bg
    }
}
