pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Changes the sync account's password (behaviour in SyncDialog): the current one and the new
// one, both hidden, and the last error.
DialogFrame {
    id: root

    required property SyncDialog dialog

    title: qsTr("Change password")
    answer: false
    onOpened: current.forceActiveFocus(Qt.TabFocusReason)
    onClosed: root.dialog.close()

    Connections {
        target: root.dialog
        function onDone() {
            root.answer = true
            root.close()
        }
    }

    Column {
        spacing: 12
        width: Math.min(440, root.area.width - 96)

        TvTextField {
            id: current
            objectName: "currentField"
            width: parent.width
            label: qsTr("Current password")
            obscureText: true
            text: root.dialog.password
            onChanged: text => root.dialog.password = text
        }
        Column {
            width: parent.width
            spacing: 4

            TvTextField {
                objectName: "newField"
                width: parent.width
                label: qsTr("New password")
                obscureText: true
                text: root.dialog.newPassword
                onChanged: text => root.dialog.newPassword = text
                onSubmitted: root.dialog.submit()
            }
            Text {
                objectName: "passwordHint"
                x: 16
                width: parent.width - 32
                text: qsTr("At least 8 characters")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.caption
                color: Theme.muted
            }
        }
        SyncDialogError {
            width: parent.width
            text: root.dialog.error
        }
    }

    footer: SyncDialogButtons {
        dialog: root.dialog
        action: qsTr("Change")
        onCancel: root.reject()
    }
}
