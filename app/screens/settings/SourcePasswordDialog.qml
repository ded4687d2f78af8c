pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Asks for this device's password of a synced source; see askSourcePassword. The answer is the
// typed text when saved, nothing otherwise.
DialogFrame {
    id: root

    answer: null
    onOpened: field.forceActiveFocus(Qt.TabFocusReason)

    function save() {
        root.answer = field.text
        root.accept()
    }

    Column {
        spacing: 16
        width: Math.min(440, root.area.width - 96)

        Text {
            objectName: "message"
            width: parent.width
            text: qsTr("Passwords are not synced. Enter this source's password to use it on this device.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.text
        }
        TvTextField {
            id: field
            objectName: "passwordField"
            width: parent.width
            label: qsTr("Password")
            obscureText: true
            onSubmitted: root.save()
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
