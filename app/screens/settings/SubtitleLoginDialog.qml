pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The subtitle service's key, user name and password, each starting with what is saved; the
// password is hidden. The answer is a map of `apiKey`, `user` and `password` as typed after
// "Save", nothing otherwise.
DialogFrame {
    id: root
    objectName: "subtitleLoginDialog"

    property string apiKey
    property string user
    property string password

    answer: null
    onOpened: keyField.forceActiveFocus(Qt.TabFocusReason)

    function save() {
        root.answer = { apiKey: keyField.text, user: userField.text, password: passwordField.text }
        root.accept()
    }

    Flickable {
        implicitWidth: Math.min(440, root.area.width - 96)
        implicitHeight: Math.min(fields.implicitHeight, root.area.height - 220)
        contentHeight: fields.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: fields
            width: parent.width
            spacing: 16

            TvTextField {
                id: keyField
                objectName: "apiKeyField"
                width: parent.width
                label: qsTr("API key")
                text: root.apiKey
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
            }
            TvTextField {
                id: userField
                objectName: "userField"
                width: parent.width
                label: qsTr("Username (needed to download)")
                text: root.user
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
            }
            TvTextField {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                label: qsTr("Password")
                text: root.password
                obscureText: true
                onSubmitted: root.save()
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            objectName: "save"
            text: qsTr("Save")
            kind: ThemeButton.Kind.Filled
            onClicked: root.save()
        }
        ThemeButton {
            objectName: "cancel"
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.reject()
        }
    }
}
