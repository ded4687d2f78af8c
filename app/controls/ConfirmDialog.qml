pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Asks before something that cannot be undone; see confirmDialog. Cancel is focused first, or
// the action when `actionFirst` is set.
DialogFrame {
    id: root

    required property string message
    required property string action
    property bool actionFirst: false

    answer: false
    onOpened: (root.actionFirst ? actionButton : cancel).forceActiveFocus(Qt.TabFocusReason)
    onAccepted: root.answer = true

    Text {
        objectName: "message"
        width: Math.min(implicitWidth, 480)
        text: root.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.body
        color: Theme.text
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: actionButton
            objectName: "action"
            text: root.action
            kind: ThemeButton.Kind.Filled
            onClicked: root.accept()
        }
        ThemeButton {
            id: cancel
            objectName: "cancel"
            // Uses the revision so the text follows a change of language (see Eyebrow).
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.reject()
        }
    }
}
