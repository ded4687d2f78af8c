import QtQuick

// The mosaic layout's frame; for now it shows its child plainly.
Item {
    default property alias content: holder.data
    Item {
        id: holder
        anchors.fill: parent
    }
}
