pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Deletes the sync account once its password is typed (behaviour in SyncDialog).
DialogFrame {
    id: root

    required property SyncDialog dialog

    title: qsTr("Delete the account?")
    answer: false
    onOpened: password.forceActiveFocus(Qt.TabFocusReason)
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

        Text {
            objectName: "message"
            width: parent.width
            text: qsTr("Your account and everything the server keeps for it are deleted for good. Your devices keep their own data. Type your password to confirm.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.text
        }
        TvTextField {
            id: password
            objectName: "passwordField"
            width: parent.width
            label: qsTr("Password")
            obscureText: true
            text: root.dialog.password
            onChanged: text => root.dialog.password = text
            onSubmitted: root.dialog.submit()
        }
        SyncDialogError {
            width: parent.width
            text: root.dialog.error
        }
    }

    footer: SyncDialogButtons {
        dialog: root.dialog
        action: qsTr("Delete")
        onCancel: root.reject()
    }
}
