pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// "Test connection": a busy line while the check runs, then its report as selectable text the
// user can copy. Close has the first focus.
DialogFrame {
    id: root

    required property ConnectionTest test

    onOpened: close.forceActiveFocus(Qt.TabFocusReason)

    Item {
        implicitWidth: Math.min(560, root.area.width - 96)
        implicitHeight: root.test.running ? busy.implicitHeight : Math.min(360, report.implicitHeight + 8)

        Row {
            id: busy
            objectName: "checking"
            visible: root.test.running
            spacing: 12

            BusyIndicator {
                width: 28
                height: 28
                running: root.test.running
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Checking...")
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
                font.pixelSize: Theme.label
                color: Theme.text
                selectionColor: Theme.focusColor
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: close
            objectName: "close"
            text: qsTr("Close")
            kind: ThemeButton.Kind.Text
            onClicked: root.reject()
        }
    }
}
