import QtQuick
import Brintle

// A frosted panel of the glass layout; for now a plain rounded surface around its child.
Rectangle {
    id: root

    default property alias content: holder.data
    property real padding: 0

    radius: 30
    color: Theme.navBackground
    clip: true
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
