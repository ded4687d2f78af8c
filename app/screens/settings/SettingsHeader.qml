pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A small heading above a group of settings rows: the English text translated, in capitals.
Item {
    id: root

    property string text

    implicitWidth: heading.implicitWidth
    implicitHeight: 22 + heading.implicitHeight + 4

    Text {
        id: heading
        objectName: "headerText"
        x: 14
        y: 22
        width: root.width - 28
        text: qsTr(root.text).toUpperCase()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.caption
        font.bold: true
        font.letterSpacing: 1.5
        color: Theme.accent
    }
}
