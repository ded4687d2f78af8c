pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The watch page's control bar along the bottom of the stage, over a darkening gradient: play,
// channel steps or seek buttons, the LIVE badge or the clock and seek bar, quality, volume and
// the full player. Drawn while shown or paused; it takes the pointer only while shown.
Item {
    id: root

    required property WatchScreenModel watch
    required property WatchLayout layout

    objectName: "watchControlBar"
    height: 64
    opacity: watch.barShown ? 1 : 0
    enabled: watch.controlsVisible
    visible: opacity > 0

    Behavior on opacity { NumberAnimation { duration: 180 } }

    // Runs a bar button's action, then shows the controls anew.
    function press(action) {
        action()
        root.watch.showControls()
    }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: -32
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Theme.scrimStrong }
        }
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 2

        // Everything but the seek bar or the gap, which takes what is left.
        readonly property real fixedWidth: {
            let sum = 0
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (child.visible && child !== fill)
                    sum += child.width + spacing
            }
            return sum
        }

        PlayerButton {
            objectName: "watchPlay"
            width: 40
            height: 40
            iconName: root.watch.playing ? "pause" : "play_arrow"
            label: root.watch.playing ? qsTr("Pause") : qsTr("Play")
            onActivated: root.press(() => root.watch.togglePlay())
        }
        PlayerButton {
            objectName: "watchPrevChannel"
            visible: root.layout.channelSteps
            width: 40
            height: 40
            iconName: "skip_previous"
            label: qsTr("Previous channel")
            onActivated: root.press(() => root.watch.zapBy(-1))
        }
        PlayerButton {
            objectName: "watchNextChannel"
            visible: root.layout.channelSteps
            width: 40
            height: 40
            iconName: "skip_next"
            label: qsTr("Next channel")
            onActivated: root.press(() => root.watch.zapBy(1))
        }
        PlayerButton {
            objectName: "watchSeekBack"
            visible: root.layout.seekButtons
            width: 40
            height: 40
            iconName: "replay_10"
            label: root.layout.seekBackLabel
            onActivated: root.press(() => root.watch.seekBy(-root.layout.seekSecs))
        }
        PlayerButton {
            objectName: "watchSeekForward"
            visible: root.layout.seekButtons
            width: 40
            height: 40
            iconName: "forward_10"
            label: root.layout.seekForwardLabel
            onActivated: root.press(() => root.watch.seekBy(root.layout.seekSecs))
        }
        Rectangle {
            objectName: "watchLiveBadge"
            visible: root.layout.liveBadge
            anchors.verticalCenter: parent.verticalCenter
            width: liveText.implicitWidth + 14
            height: 22
            radius: 4
            color: Theme.live

            Text {
                id: liveText
                anchors.centerIn: parent
                text: qsTr("LIVE").toUpperCase()
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.caption
                font.bold: true
            }
        }
        Text {
            id: clockText
            objectName: "watchClock"
            visible: root.layout.clock
            anchors.verticalCenter: parent.verticalCenter
            // As wide as the same text in zeros, so the bar does not twitch as the digits change.
            width: Math.ceil(clockMetrics.advanceWidth) + leftPadding + rightPadding

            TextMetrics {
                id: clockMetrics
                font: clockText.font
                text: clockText.text.replace(/[0-9]/g, "0")
            }
            leftPadding: 6
            rightPadding: 6
            text: root.layout.clockText(root.watch.positionMs, root.watch.durationMs, root.watch.drag)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.label
        }
        Item {
            id: fill
            width: Math.max(0, bar.width - bar.fixedWidth - bar.spacing)
            height: 40

            TvSlider {
                objectName: "watchSeekBar"
                visible: root.layout.seekBar
                anchors.fill: parent
                from: 0
                to: 1
                enabled: root.watch.durationMs > 0
                value: root.layout.seekValue(root.watch.positionMs, root.watch.durationMs, root.watch.drag)
                onMoved: root.watch.setDrag(value)
                onPressedChanged: if (!pressed && root.watch.drag >= 0) root.watch.endDrag(value)
            }
        }
        PlayerButton {
            id: qualityButton
            objectName: "watchQuality"
            visible: root.layout.quality
            width: 40
            height: 40
            iconName: "settings"
            label: qsTr("Quality")
            onActivated: {
                root.watch.showControls()
                qualityMenu.open()
            }
        }
        PlayerButton {
            objectName: "watchMute"
            width: 40
            height: 40
            iconName: root.watch.volume > 0 ? "volume_up" : "volume_off"
            label: root.watch.volume > 0 ? qsTr("Mute") : qsTr("Unmute")
            onActivated: root.press(() => root.watch.toggleMute())
        }
        PlayerButton {
            objectName: "watchFullPlayer"
            width: 40
            height: 40
            iconName: "fullscreen"
            label: qsTr("Full player")
            onActivated: root.press(() => root.watch.fullScreen())
        }
    }

    WatchQualityMenu {
        id: qualityMenu
        watch: root.watch
        anchorX: Math.max(0, qualityButton.x + bar.x + qualityButton.width - width)
        anchorY: -height - 4
    }
}
