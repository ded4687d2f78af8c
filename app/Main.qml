pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: root
    color: "#10131a"

    Text {
        objectName: "productName"
        anchors.centerIn: parent
        text: "Brintle"
        color: "#e8ecf4"
        font.pixelSize: 48
        font.weight: Font.DemiBold
    }
}
