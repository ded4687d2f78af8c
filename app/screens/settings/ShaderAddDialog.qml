pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Adds one of the user's own shaders: a name and the source in the mpv hook format. The answer
// is a map of "ok", "name" and "source"; "ok" only when Add was pressed.
DialogFrame {
    id: root

    title: qsTr("Add custom shader")
    answer: ({ ok: false })
    onOpened: nameField.forceActiveFocus(Qt.TabFocusReason)

    function add() {
        root.answer = { ok: true, name: nameField.text, source: sourceField.text }
        root.accept()
    }

    Column {
        spacing: 16
        width: Math.min(520 - 48, root.area.width - 96)

        TvTextField {
            id: nameField
            objectName: "nameField"
            width: parent.width
            label: qsTr("Name")
            onSubmitted: sourceField.forceActiveFocus(Qt.TabFocusReason)
        }
        ShaderSourceField {
            id: sourceField
            objectName: "sourceField"
            width: parent.width
            label: qsTr("mpv GLSL hook source")
            hint: "//!HOOK LUMA\n//!BIND HOOKED\nvec4 hook() { ... }"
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
