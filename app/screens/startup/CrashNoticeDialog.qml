pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Tells that the previous run ended inside a playback, with the last lines it recorded.
DialogFrame {
    id: root

    required property CrashNotice notice

    title: root.notice.title

    onOpened: okButton.forceActiveFocus()
    onClosed: root.notice.markClosed()

    Column {
        id: content
        readonly property int contentWidth: 640

        Text {
            objectName: "message"
            width: content.contentWidth
            text: root.notice.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.text
        }
        Item { width: 1; height: 12 }
        Text {
            text: root.notice.lastRecordedLabel
            font.pixelSize: Theme.heading
            color: Theme.mediaMuted
        }
        Item { width: 1; height: 4 }
        Flickable {
            id: tailScroller
            width: content.contentWidth
            height: Math.min(tail.implicitHeight, 360)
            contentWidth: width
            contentHeight: tail.implicitHeight
            clip: true

            TextEdit {
                id: tail
                objectName: "tail"
                width: tailScroller.width
                text: root.notice.tail
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: Theme.body
                color: Theme.text
                selectionColor: Theme.focusColor
                Component.onCompleted: root.notice.spaceLines(textDocument)
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: okButton
            objectName: "ok"
            text: root.notice.okLabel
            kind: ThemeButton.Kind.Filled
            onClicked: root.close()
        }
        ThemeButton {
            objectName: "copyLog"
            text: root.notice.copyLabel
            kind: ThemeButton.Kind.Text
            onClicked: {
                root.notice.copyLog()
                copied.visible = true
                copiedTimer.restart()
            }
        }
        Text {
            id: copied
            objectName: "copied"
            visible: false
            height: okButton.height
            verticalAlignment: Text.AlignVCenter
            text: root.notice.copiedText
            color: Theme.muted
            font.pixelSize: Theme.body
        }
        Timer {
            id: copiedTimer
            interval: 2000
            onTriggered: copied.visible = false
        }
    }
}
