pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A tab body still to come: the tab's name over a long empty page that scrolls.
Flickable {
    id: root

    property string title
    property string comingWith

    contentHeight: Math.max(height * 3, 2000)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        x: 32
        y: 32
        spacing: 8
        Text {
            objectName: "title"
            text: root.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.display
            font.weight: Font.ExtraBold
        }
        Text {
            text: root.comingWith
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.heading
        }
    }
}
