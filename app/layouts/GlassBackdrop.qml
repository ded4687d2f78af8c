import QtQuick
import Brintle

// The glass layout's frame; for now it shows its child plainly on the palette's background.
Rectangle {
    default property alias content: holder.data

    color: Theme.bg
    Item {
        id: holder
        anchors.fill: parent
    }
}
