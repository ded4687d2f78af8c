pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The last playback's log (PlaybackLogText), selectable, in a monospace font; "Copy" only when
// there is something to copy, "Close" focused first.
DialogFrame {
    id: root

    required property PlaybackLogText log

    title: qsTr("Playback log")

    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)

    Item {
        id: content
        implicitWidth: 640
        implicitHeight: root.log.blank ? empty.implicitHeight : Math.min(lines.implicitHeight, 420)

        Text {
            id: empty
            objectName: "nothingPlayed"
            width: content.implicitWidth
            visible: root.log.blank
            text: qsTr("Nothing has been played yet.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.muted
        }
        Flickable {
            id: scroller
            anchors.fill: parent
            visible: !root.log.blank
            contentWidth: width
            contentHeight: lines.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            TextEdit {
                id: lines
                objectName: "logText"
                width: scroller.width
                text: root.log.blank ? "" : root.log.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: Theme.caption
                color: Theme.text
                selectionColor: Theme.focusColor
                Component.onCompleted: root.log.spaceLines(textDocument)
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: closeButton
            objectName: "close"
            text: qsTr("Close")
            kind: ThemeButton.Kind.Filled
            onClicked: root.close()
        }
        ThemeButton {
            objectName: "copy"
            visible: !root.log.blank
            text: qsTr("Copy")
            kind: ThemeButton.Kind.Text
            onClicked: root.log.copy(closeButton)
        }
    }
}
