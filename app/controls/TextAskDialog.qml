pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Asks for one line of text (see askText): the field starts with `initial` and takes at most
// `maxLength` typed characters; the save button or the enter key answer its text, Cancel and
// dismissing nothing.
DialogFrame {
    id: root
    objectName: "textAskDialog"

    property string initial
    property int maxLength: 0
    property string placeholder
    // The save button's text; "Save" in the interface's language when empty.
    property string saveText
    // A line of help under the field.
    property string hint
    // False: the enter key saves nothing, only the save button does.
    property bool enterSaves: true

    function save() {
        root.answer = field.text
        root.close()
    }

    onOpened: field.forceActiveFocus(Qt.TabFocusReason)

    Column {
        spacing: 8

        TvTextField {
            id: field
            objectName: "nameField"
            width: 360
            text: root.initial
            maxLength: root.maxLength
            placeholderText: root.placeholder
            onSubmitted: {
                if (root.enterSaves)
                    root.save()
            }
        }
        Text {
            objectName: "hint"
            width: field.width
            visible: root.hint !== ""
            text: root.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.caption
            color: Theme.muted
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            objectName: "save"
            text: root.saveText !== "" ? root.saveText : qsTr("Save")
            kind: ThemeButton.Kind.Filled
            onClicked: root.save()
        }
        ThemeButton {
            objectName: "cancel"
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.close()
        }
    }
}
