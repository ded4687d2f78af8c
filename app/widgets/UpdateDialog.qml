pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import Brintle

// The update dialog (see showUpdateDialog): the new version and its notes, the download's
// progress, the installing notice or the failure, as UpdateController's phase says, with the
// phase's buttons; its first button takes the focus. A click outside does not close it.
DialogFrame {
    id: root
    objectName: "updateDialog"

    required property UpdateController controller

    // The phase's buttons as a script array, to ask which are shown.
    readonly property var shownButtons: controller.buttons

    // Focuses `button` when it is the phase's first and on screen. A new phase calls it for every
    // button, and a button again once it is shown, whichever comes last.
    function focusIfFirst(button: Item) {
        if (root.opened && button.visible && root.controller.firstButton === button.objectName)
            button.forceActiveFocus(Qt.TabFocusReason)
    }
    function focusFirst() {
        for (const button of [later, updateNow, cancel, close_, tryAgain])
            root.focusIfFirst(button)
    }

    title: root.controller.title
    closePolicy: T.Popup.NoAutoClose
    onOpened: root.focusFirst()
    onClosed: root.controller.dialogClosed()

    Connections {
        target: root.controller
        function onPhaseChanged() {
            root.focusFirst()
        }
        function onCloseRequested() {
            root.close()
        }
    }

    Column {
        objectName: "content"
        width: 520
        spacing: 12

        Row {
            width: parent.width
            spacing: 12

            // The installer runs: the application ends by itself in a moment.
            Item {
                id: spinner
                objectName: "spinner"
                width: 22
                height: 22
                visible: root.controller.busy
                anchors.verticalCenter: parent.verticalCenter

                Shape {
                    anchors.fill: parent
                    // Smooth edges on a small ring.
                    layer.enabled: true
                    layer.samples: 4

                    ShapePath {
                        strokeColor: Theme.accent
                        strokeWidth: 3
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        startX: 11
                        startY: 1.5

                        PathArc {
                            x: 1.5
                            y: 11
                            radiusX: 9.5
                            radiusY: 9.5
                            useLargeArc: true
                        }
                    }
                }

                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    running: spinner.visible
                }
            }

            Text {
                objectName: "message"
                width: parent.width - (spinner.visible ? spinner.width + parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: root.controller.message
                // The error comes from outside (a server's answer, a folder's name).
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.body
                color: Theme.text
            }
        }

        Text {
            objectName: "whatsNew"
            visible: root.controller.showsNotes
            topPadding: 4
            text: qsTr("What's new")
            textFormat: Text.PlainText
            font.pixelSize: Theme.body
            font.weight: 800
            color: Theme.text
        }

        // The notes are the release's own text: plain, so no markup is drawn and no picture fetched.
        Rectangle {
            objectName: "notesBox"
            visible: root.controller.showsNotes
            width: parent.width
            height: Math.min(notes.implicitHeight + 2 * notes.padding, 220)
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.line
            clip: true

            Flickable {
                objectName: "notesScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: notes.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                Text {
                    id: notes
                    objectName: "notes"
                    width: parent.width
                    padding: 12
                    text: root.controller.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.35
                    font.pixelSize: Theme.label
                    color: Theme.text
                }
            }
        }

        T.ProgressBar {
            id: bar
            objectName: "progressBar"
            visible: root.controller.showsProgress
            width: parent.width
            implicitHeight: 6
            from: 0
            to: 1
            value: root.controller.fraction
            indeterminate: !root.controller.determinate

            background: Rectangle {
                radius: 3
                color: Theme.wash
            }

            contentItem: Item {
                clip: true

                Rectangle {
                    objectName: "filled"
                    visible: !bar.indeterminate
                    width: parent.width * bar.visualPosition
                    height: parent.height
                    radius: 3
                    color: Theme.accent
                }

                // Without a size to measure against, a stripe runs along the track.
                Rectangle {
                    visible: bar.indeterminate
                    width: parent.width * 0.3
                    height: parent.height
                    radius: 3
                    color: Theme.accent

                    XAnimator on x {
                        from: -bar.width * 0.3
                        to: bar.width
                        duration: 1400
                        loops: Animation.Infinite
                        running: bar.indeterminate && bar.visible
                    }
                }
            }
        }

        Text {
            objectName: "progressText"
            visible: root.controller.showsProgress
            text: root.controller.progressText
            textFormat: Text.PlainText
            font.pixelSize: Theme.caption
            color: Theme.muted
        }
    }

    footer: Row {
        objectName: "buttons"
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24
        visible: root.controller.buttons.length > 0

        // Right to left: each phase's last button stands at the right.
        ThemeButton {
            id: tryAgain
            onVisibleChanged: root.focusIfFirst(tryAgain)
            objectName: "tryAgain"
            visible: root.shownButtons.includes(objectName)
            text: qsTr("Try again")
            kind: ThemeButton.Kind.Filled
            onClicked: root.controller.press(objectName)
        }
        ThemeButton {
            id: updateNow
            onVisibleChanged: root.focusIfFirst(updateNow)
            objectName: "updateNow"
            visible: root.shownButtons.includes(objectName)
            text: qsTr("Update now")
            kind: ThemeButton.Kind.Filled
            onClicked: root.controller.press(objectName)
        }
        ThemeButton {
            id: close_
            onVisibleChanged: root.focusIfFirst(close_)
            objectName: "close"
            visible: root.shownButtons.includes(objectName)
            text: qsTr("Close")
            kind: ThemeButton.Kind.Text
            onClicked: root.controller.press(objectName)
        }
        ThemeButton {
            id: cancel
            onVisibleChanged: root.focusIfFirst(cancel)
            objectName: "cancel"
            visible: root.shownButtons.includes(objectName)
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.controller.press(objectName)
        }
        ThemeButton {
            id: later
            onVisibleChanged: root.focusIfFirst(later)
            objectName: "later"
            visible: root.shownButtons.includes(objectName)
            text: qsTr("Later")
            kind: ThemeButton.Kind.Text
            onClicked: root.controller.press(objectName)
        }
    }
}
