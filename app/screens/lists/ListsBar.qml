pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The bar over the pages of the user's lists: Back, the page's title, and the page's actions at
// the right end, on the palette's background. Back asks the page to close through `back`.
Rectangle {
    id: root

    property string title
    default property alias actions: actionRow.data

    signal back()

    implicitHeight: 48 + 24
    color: Theme.bg

    PageHeader {
        id: header
        objectName: "listsBar"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        title: root.title
        onBack: root.back()
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
