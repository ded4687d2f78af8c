pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// The settings' connection test: a busy line while it runs, then the report as selectable text.
// "Copy" copies the report once it is complete, also when pressed before; Close has the first
// focus. Closing does not stop the test.
DialogFrame {
    id: root
    objectName: "networkTestDialog"

    required property ConnectionTest test
    required property NetworkPageModel page

    onOpened: close.forceActiveFocus(Qt.TabFocusReason)

    Item {
        implicitWidth: Math.min(520, root.area.width - 96)
        implicitHeight: root.test.running ? busy.implicitHeight : Math.min(360, report.implicitHeight + 8)

        Row {
            id: busy
            objectName: "testing"
            visible: root.test.running
            spacing: 12

            BusyIndicator {
                width: 28
                height: 28
                running: root.test.running
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Testing…")
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                color: Theme.text
            }
        }

        Flickable {
            anchors.fill: parent
            visible: !root.test.running
            contentWidth: width
            contentHeight: report.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            TextEdit {
                id: report
                objectName: "report"
                width: parent.width
                readOnly: true
                selectByMouse: true
                text: root.test.report
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.text
                selectionColor: Theme.focusColor
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: close
            objectName: "close"
            text: qsTr("Close")
            kind: ThemeButton.Kind.Text
            onClicked: root.reject()
        }
        ThemeButton {
            objectName: "copy"
            text: qsTr("Copy")
            kind: ThemeButton.Kind.Text
            onClicked: root.page.copyReport(root.test, root.contentItem)
        }
    }
}
