pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The mini player's floating window over MiniWindowModel: the picture, a tap to go full screen
// (a long press, the menu and info keys close it), the title strip, the buttons and the accent
// border. Docked in a corner of `area`; dragged, it follows the pointer and docks to the nearer
// corner when let go.
Item {
    id: root

    required property Item area
    readonly property MiniWindowModel model: window
    readonly property bool tv: TvScope.tv

    objectName: "miniWindow"
    x: window.x
    y: window.y
    width: window.width
    height: window.height

    Behavior on x {
        enabled: !window.dragging
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }
    Behavior on y {
        enabled: !window.dragging
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    MiniWindowModel {
        id: window
        playback: Playback
        navigator: Navigator
        areaWidth: root.area.width
        areaHeight: root.area.height
        tv: root.tv
    }

    Rectangle {
        objectName: "miniCard"
        anchors.fill: parent
        radius: 12
        color: "black"
        clip: true

        VideoOutput {
            objectName: "miniVideo"
            anchors.fill: parent
            engine: window.engine
        }
    }

    FocusSurface {
        objectName: "miniSurface"
        anchors.fill: parent
        radius: 12
        autofocus: false
        label: window.label
        onTap: window.expand()
        onLongPress: window.closePlayer()
    }

    // The pointer: a tap goes full screen, a long press closes, a drag moves the window. (The
    // surface below keeps the keys: select, and the menu and info keys.)
    MouseArea {
        id: pointer

        property point last: Qt.point(0, 0)
        property bool moved: false

        objectName: "miniPointer"
        anchors.fill: parent
        onPressed: mouse => {
            last = mapToItem(root.area, mouse.x, mouse.y)
            moved = false
        }
        onPositionChanged: mouse => {
            const at = mapToItem(root.area, mouse.x, mouse.y)
            if (!moved && Math.abs(at.x - last.x) + Math.abs(at.y - last.y) < Qt.styleHints.startDragDistance)
                return
            moved = true
            window.dragBy(at.x - last.x, at.y - last.y)
            last = at
        }
        onReleased: {
            if (moved)
                window.endDrag()
        }
        onClicked: {
            if (!moved)
                window.expand()
        }
        onPressAndHold: {
            if (!moved)
                window.closePlayer()
        }
    }

    BusyIndicator {
        objectName: "miniSpinner"
        anchors.centerIn: parent
        width: 22
        height: 22
        running: window.buffering
        visible: window.buffering
    }

    Rectangle {
        objectName: "miniTitleStrip"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: titleText.implicitHeight + 6 + 14
        radius: 12
        enabled: false
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.scrimStrong }
            GradientStop { position: 1.0; color: "transparent" }
        }

        Text {
            id: titleText
            objectName: "miniTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 6
            text: window.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.pixelSize: root.tv ? 15 : 12
            font.weight: 700
        }
    }

    Row {
        objectName: "miniButtons"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6

        Repeater {
            model: window.buttonRow

            Item {
                id: slot

                required property string buttonId
                required property string buttonLabel
                required property string buttonIcon
                required property int buttonGap
                readonly property int circle: root.tv ? 36 : 30

                width: circle + buttonGap
                height: circle

                FocusSurface {
                    objectName: "mini_" + slot.buttonId
                    width: slot.circle
                    height: slot.circle
                    radius: 16
                    autofocus: false
                    label: slot.buttonLabel
                    onTap: window.press(slot.buttonId)

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: Theme.scrim

                        Icon {
                            anchors.centerIn: parent
                            name: slot.buttonIcon
                            size: root.tv ? 20 : 17
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "miniBorder"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        enabled: false
        border.width: 1.5
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.7)
    }
}
