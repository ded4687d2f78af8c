pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Asks a collection's name (see askCollectionName): the field starts with `initial` and takes at
// most 30 typed characters; Save or the enter key answer its text, Cancel and dismissing nothing.
DialogFrame {
    id: root
    objectName: "collectionNameDialog"

    property string initial

    function save() {
        root.answer = field.text.trim()
        root.close()
    }

    onOpened: field.forceActiveFocus(Qt.TabFocusReason)

    TvTextField {
        id: field
        objectName: "nameField"
        width: 360
        text: root.initial
        maxLength: 30
        placeholderText: qsTr("Friday movie night")
        onSubmitted: root.save()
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
            onClicked: root.close()
        }
    }
}
