pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A modal dialog centred on the canvas: the title as its header, the content, and the buttons
// the caller puts in its footer. Back, Escape and a click outside close it (rejected).
TvPopup {
    id: root

    x: area.x + (area.width - width) / 2
    y: area.y + (area.height - height) / 2
    width: Math.min(implicitWidth, area.width - 48)
    height: Math.min(implicitHeight, area.height - 48)
    padding: 24
    topPadding: 8

    background: Rectangle {
        radius: 20
        color: Theme.surfaceHi
    }

    header: Text {
        objectName: "title"
        visible: text !== ""
        text: root.title
        textFormat: Text.PlainText
        padding: 24
        bottomPadding: 8
        wrapMode: Text.Wrap
        font.pixelSize: Theme.title
        font.weight: Font.DemiBold
        color: Theme.text
    }
}
