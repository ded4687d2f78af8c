pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Signs in to the user's own sync server, or creates the account there (behaviour in
// SyncDialog): server, e-mail and password as typed, the last error, and "Working…" with both
// buttons off while the request runs.
DialogFrame {
    id: root

    required property SyncDialog dialog

    title: root.dialog.create ? qsTr("Create an account") : qsTr("Sign in")
    answer: false
    onOpened: server.forceActiveFocus(Qt.TabFocusReason)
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
            id: server
            objectName: "serverField"
            width: parent.width
            label: qsTr("Server")
            placeholderText: "sync.example.com"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: root.dialog.server
            onChanged: text => root.dialog.server = text
        }
        TvTextField {
            objectName: "emailField"
            width: parent.width
            label: qsTr("E-mail")
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: root.dialog.email
            onChanged: text => root.dialog.email = text
        }
        Column {
            width: parent.width
            spacing: 4

            PasswordField {
                objectName: "passwordField"
                width: parent.width
                label: qsTr("Password")
                revealed: root.dialog.passwordShown
                text: root.dialog.password
                onEdited: text => root.dialog.password = text
                onSubmitted: root.dialog.submit()
                onRevealToggled: root.dialog.togglePasswordShown()
            }
            Text {
                objectName: "passwordHint"
                x: 16
                width: parent.width - 32
                visible: root.dialog.create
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
        action: root.dialog.create ? qsTr("Create account") : qsTr("Sign in")
        onCancel: root.reject()
    }
}
