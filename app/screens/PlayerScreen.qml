pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The full-screen player's view over PlayerScreenModel: the picture, the spinner, the error
// banner, the statistics box, the notice bar and the overlay of controls. Back hides shown
// controls first; a second Back leaves.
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
        view: root
        onLeaveRequested: root.leave()
    }

    function leave() {
        if (StackView.view && StackView.view.currentItem === root)
            StackView.view.pop()
    }

    Component.onCompleted: {
        player.startWithArgs(root.args)
        root.forceActiveFocus()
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
            color: "#FF3D71"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.revision >= 0 ? L10n.tr("This can't be played") : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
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
            color: "#8C8CA1"
            font.pixelSize: 15
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.revision >= 0 ? player.errorHint : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 14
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
            font.pixelSize: 12
            color: "white"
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
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: "white"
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
                GradientStop { position: 0.0; color: "#CC000000" }
                GradientStop { position: 0.25; color: "transparent" }
                GradientStop { position: 0.65; color: "transparent" }
                GradientStop { position: 1.0; color: "#CC000000" }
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
                label: L10n.revision >= 0 ? L10n.tr("Back") : ""
                onActivated: root.leave()
            }
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                width: topBar.width - 80 - (sleepLabel.visible ? sleepLabel.width + 12 : 0)
                text: player.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: 22
                font.bold: true
            }
            Text {
                id: sleepLabel
                objectName: "sleep"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: L10n.revision >= 0 ? player.sheets.sleepText : ""
                textFormat: Text.PlainText
                color: "#FFB02E"
                font.pixelSize: 16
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
                    font.pixelSize: 14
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
                    font.pixelSize: 14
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
                    model: player.buttons

                    PlayerButton {
                        required property var modelData
                        objectName: "button_" + modelData.id
                        iconName: modelData.icon
                        label: modelData.label
                        on: modelData.on
                        onActivated: player.press(modelData.id)
                    }
                }
            }
        }
    }
}
