pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Adds a profile: its name and whether it is a Kids profile. The answer is a map of "ok",
// "name" and "kids"; "ok" only when Add was pressed.
DialogFrame {
    id: root
    objectName: "newProfileDialog"

    // The longest name typed.
    property int maxLength: 0
    property bool kids: false

    title: qsTr("New profile")
    answer: ({ ok: false })
    onOpened: nameField.forceActiveFocus(Qt.TabFocusReason)

    function add() {
        root.answer = { ok: true, name: nameField.text, kids: root.kids }
        root.accept()
    }

    Column {
        spacing: 12
        width: Math.min(440 - 48, root.area.width - 96)

        TvTextField {
            id: nameField
            objectName: "nameField"
            width: parent.width
            label: qsTr("Name")
            maxLength: root.maxLength
            onSubmitted: kidsRow.forceActiveFocus(Qt.TabFocusReason)
        }
        SwitchRow {
            id: kidsRow
            objectName: "kidsSwitch"
            width: parent.width
            icon: "child_care"
            title: qsTr("Kids profile")
            subtitle: qsTr("Only child-friendly categories")
            checked: root.kids
            onToggled: checked => root.kids = checked
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            objectName: "add"
            text: qsTr("Add")
            kind: ThemeButton.Kind.Filled
            onClicked: root.add()
        }
        ThemeButton {
            objectName: "cancel"
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.reject()
        }
    }
}
