pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One line of a pick menu: its text, with a check mark in front when it is the one chosen now.
// The menu gives its width.
FocusSurface {
    id: row

    property bool checked: false

    height: 44
    radius: 8

    Icon {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "check"
        size: 18
        color: Theme.accent
        visible: row.checked
    }
    Text {
        x: 38
        width: parent.width - 46
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: Theme.body
    }
}
