pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Replaces the whole application when boot failed.
Rectangle {
    id: root

    required property StartupError error

    color: Theme.bg

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 24
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: Math.min(560, scroller.width)
            anchors.horizontalCenter: parent.horizontalCenter

            Text {
                objectName: "icon"
                text: "\u26A0"
                font.pixelSize: Theme.display * 1.4
                color: Theme.error
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "title"
                width: column.width
                text: root.error.title
                font.pixelSize: Theme.display
                font.weight: Font.ExtraBold
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 8 }
            Text {
                width: column.width
                text: root.error.explanation
                font.pixelSize: Theme.body
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 16 }
            Rectangle {
                width: column.width
                height: details.implicitHeight + 24
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.1)

                TextEdit {
                    id: details
                    objectName: "details"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: root.error.details
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pixelSize: Theme.heading
                    color: Theme.text
                    selectionColor: Theme.focusColor
                }
            }
            Item { width: 1; height: 16 }
            Flow {
                width: column.width
                spacing: 12

                ThemeButton {
                    objectName: "retry"
                    text: root.error.retryLabel
                    kind: ThemeButton.Kind.Filled
                    focus: true
                    onClicked: root.error.retry()
                }
                ThemeButton {
                    objectName: "copy"
                    text: root.error.copyLabel
                    kind: ThemeButton.Kind.Outlined
                    onClicked: root.error.copyDetails()
                }
                ThemeButton {
                    objectName: "clear"
                    text: root.error.clearLabel
                    kind: ThemeButton.Kind.Outlined
                    onClicked: root.error.clearAndRetry()
                }
            }
        }
    }
}
