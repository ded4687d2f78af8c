pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The full-screen player's view over PlayerScreenModel: the picture, the spinner, the error
// banner, the statistics box, the typed channel number, the notice bar, the up-next card, the
// skip chip and the overlay of controls. Back hides shown controls first; a second Back leaves.
Rectangle {
    id: root

    // What the routing handed over, and the page's name as the other pages carry it.
    property var args: ({})
    readonly property string page: "PlayerScreen"
    readonly property PlayerScreenModel model: player

    color: "black"
    focus: true

    PlayerScreenModel {
        id: player
        playback: Playback
        view: root
        navigator: Navigator
        onLeaveRequested: root.leave()
    }

    function leave() {
        if (StackView.view && StackView.view.currentItem === root)
            StackView.view.pop()
    }

    Component.onCompleted: {
        player.startWithArgs(root.args)
        root.forceActiveFocus()
        // Controls already shown at the start hand the focus on as a later showing does.
        if (player.controlsVisible)
            focusPlay.restart()
    }
    Component.onDestruction: player.close()

    // After the frame that shows the controls: the play button takes the focus unless it has it.
    Timer {
        id: focusPlay
        interval: 0
        onTriggered: {
            const play = buttonRow.playButton()
            if (player.controlsVisible && play && !play.activeFocus)
                play.forceActiveFocus()
        }
    }

    // Shown controls hand the focus to the play button; hidden ones give it back to the screen.
    Connections {
        target: player
        function onControlsVisibleChanged() {
            if (!player.controlsVisible) {
                // The up-next card keeps its button focused.
                if (upNextCard.visible)
                    playNow.forceActiveFocus()
                else
                    root.forceActiveFocus()
                return
            }
            focusPlay.restart()
        }
    }

    VideoOutput {
        objectName: "video"
        anchors.fill: parent
        engine: player.engine
        pictureFit: player.sheets.shapeFit
        pictureAspect: player.sheets.shapeAspect
    }

    MouseArea {
        anchors.fill: parent
        onClicked: player.tapPicture()
    }

    BusyIndicator {
        objectName: "spinner"
        anchors.centerIn: parent
        running: player.spinner
        visible: player.spinner
    }

    Column {
        objectName: "errorBanner"
        visible: player.error !== ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 560)
        spacing: 10

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 48
            color: Theme.mediaAccent
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This can't be played")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.title
            font.bold: true
        }
        Text {
            objectName: "errorAdvice"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: player.errorAdvice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            color: Theme.mediaMuted
            font.pixelSize: Theme.body
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: player.errorHint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: Theme.body
        }
    }

    Rectangle {
        objectName: "statsBox"
        visible: player.stats
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        width: statsLines.implicitWidth + 24
        height: statsLines.implicitHeight + 16
        color: Qt.rgba(0, 0, 0, 0.7)
        radius: 8

        Text {
            id: statsLines
            anchors.centerIn: parent
            text: player.statsText
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: Theme.caption
            color: "white"
        }
    }

    Rectangle {
        objectName: "typedBox"
        visible: player.channels.typed !== ""
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 32
        width: Math.max(220, typedColumn.implicitWidth + 40)
        height: typedColumn.implicitHeight + 32
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.8)
        z: 1

        Column {
            id: typedColumn
            anchors.centerIn: parent
            spacing: 4

            Text {
                objectName: "typedDigits"
                anchors.horizontalCenter: parent.horizontalCenter
                text: player.channels.typed
                textFormat: Text.PlainText
                font.pixelSize: Theme.display * 2
                font.bold: true
                color: Theme.warning
            }
            Text {
                objectName: "typedName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: player.channels.typedName
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                color: "white"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("OK to go now")
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.mediaMuted
            }
        }
    }

    Rectangle {
        objectName: "notice"
        visible: player.toast !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        width: noticeText.implicitWidth + 40
        height: noticeText.implicitHeight + 20
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.8)
        z: 2

        Text {
            id: noticeText
            anchors.centerIn: parent
            text: player.toast
            textFormat: Text.PlainText
            font.pixelSize: Theme.heading
            font.weight: Font.DemiBold
            color: "white"
        }
    }

    Rectangle {
        id: upNextCard
        objectName: "upNextCard"
        visible: player.skips.upNextShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 340
        height: upNextColumn.implicitHeight + 36
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.88)
        border.color: Qt.rgba(1, 1, 1, 0.15)
        border.width: 1
        z: 3
        onVisibleChanged: if (visible) playNow.forceActiveFocus()

        Column {
            id: upNextColumn
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 10

            Text {
                objectName: "upNextHeading"
                text: player.skips.upNextHeading
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                font.bold: true
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1.2
                color: Theme.warning
            }
            Text {
                objectName: "upNextName"
                width: parent.width
                text: player.skips.upNextName
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.heading
                font.bold: true
                color: "white"
            }
            Row {
                spacing: 8

                ThemeButton {
                    id: playNow
                    objectName: "playNow"
                    text: qsTr("Play now")
                    kind: ThemeButton.Kind.Filled
                    onClicked: player.skips.playNext()
                }
                ThemeButton {
                    objectName: "cancelNext"
                    text: qsTr("Cancel")
                    kind: ThemeButton.Kind.Text
                    onClicked: {
                        player.skips.cancelNext()
                        root.forceActiveFocus()
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "skipChip"
        visible: player.skips.chipShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 24
        anchors.bottomMargin: 56
        width: chipRow.implicitWidth + 32
        height: 44
        radius: 22
        color: Qt.rgba(0, 0, 0, 0.8)
        border.color: Qt.rgba(1, 1, 1, 0.3)
        border.width: 1
        z: 3

        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "skip_next"
                size: 22
                color: "white"
            }
            Text {
                objectName: "skipLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: player.skips.hintLabel
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                font.weight: Font.DemiBold
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("OK")
                textFormat: Text.PlainText
                font.pixelSize: Theme.caption
                color: Theme.mediaMuted
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: player.skips.doSkip()
        }
    }

    Item {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent
        visible: player.controlsVisible

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.scrimStrong }
                GradientStop { position: 0.25; color: "transparent" }
                GradientStop { position: 0.65; color: "transparent" }
                GradientStop { position: 1.0; color: Theme.scrimStrong }
            }
        }

        Row {
            id: topBar
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            spacing: 12

            PlayerButton {
                objectName: "leave"
                iconName: "arrow_back"
                label: qsTr("Back")
                onActivated: root.leave()
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: topBar.width - 80 - (behindLive.visible ? behindLive.width + 12 : 0)
                       - (sleepLabel.visible ? sleepLabel.width + 12 : 0)

                Text {
                    objectName: "title"
                    width: parent.width
                    text: player.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: Theme.title
                    font.bold: true
                }
                Text {
                    objectName: "nowNext"
                    width: parent.width
                    visible: text !== ""
                    text: player.channels.nowNext
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.mediaMuted
                    font.pixelSize: Theme.body
                }
            }
            Text {
                id: behindLive
                objectName: "behindLive"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: player.channels.behindText
                textFormat: Text.PlainText
                color: Theme.warning
                font.pixelSize: Theme.heading
                font.bold: true
            }
            Text {
                id: sleepLabel
                objectName: "sleep"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: player.sheets.sleepText
                textFormat: Text.PlainText
                color: Theme.warning
                font.pixelSize: Theme.heading
                font.bold: true
            }
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            spacing: 8

            Item {
                objectName: "positionBar"
                visible: player.positionBar
                width: parent.width
                height: 40

                Text {
                    id: positionLabel
                    objectName: "positionText"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    text: player.positionText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: Theme.body
                }
                TvSlider {
                    objectName: "slider"
                    anchors.left: positionLabel.right
                    anchors.right: durationLabel.left
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: Math.max(1, player.durationMs)
                    value: Math.min(Math.max(0, player.positionMs), to)
                    onMoved: player.slideTo(value)
                }
                Text {
                    id: durationLabel
                    objectName: "durationText"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    horizontalAlignment: Text.AlignRight
                    text: player.durationText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: Theme.body
                }
            }

            Flow {
                id: buttonRow
                objectName: "buttons"

                function playButton() {
                    for (let i = 0; i < children.length; ++i)
                        if (children[i].objectName === "button_play")
                            return children[i]
                    return null
                }

                // As wide as the buttons need, centred, wrapping when the screen is narrower.
                width: Math.min(parent.width, buttonRepeater.count * 52 - 4)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4

                Repeater {
                    id: buttonRepeater
                    model: player.buttonRow

                    PlayerButton {
                        required property string buttonId
                        required property string buttonLabel
                        required property string buttonIcon
                        required property bool buttonOn
                        objectName: "button_" + buttonId
                        iconName: buttonIcon
                        label: buttonLabel
                        on: buttonOn
                        onActivated: player.press(buttonId)
                    }
                }
            }
        }
    }
}
