pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A small upper-case heading above a section; `text` is the English text, shown translated.
Item {
    id: root

    property string text
    property color color: Theme.accent2

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "label"
        // The revision is used, not just read: a read whose value is dropped is compiled away,
        // and the text would no longer follow a change of language.
        text: qsTr(root.text)
        textFormat: Text.PlainText
        font.capitalization: Font.AllUppercase
        font.pixelSize: Theme.label
        font.weight: 700
        font.letterSpacing: 1.6
        color: root.color
    }
}
