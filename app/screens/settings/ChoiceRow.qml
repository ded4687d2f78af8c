pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A settings row that picks one value from a fixed list (behaviour in ChoiceRowModel): the label
// of the current choice, or "Custom", at its end; activating it opens the list. `chosen` comes
// only with another value.
SettingsRow {
    id: root

    property alias value: choice.value
    // Maps of `value` and English `label`, in order.
    property alias options: choice.options
    readonly property string choiceLabel: choice.label

    signal chosen(var value)

    onTap: choice.pick(root)

    ChoiceRowModel {
        id: choice
        title: root.title
        onChosen: value => root.chosen(value)
    }

    trailing: Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "choiceLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: choice.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.body
            color: Theme.muted
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 22
            color: Theme.muted
        }
    }
}
