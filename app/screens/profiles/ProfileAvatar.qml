pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A profile as a disc in its colour with its initial (avatarColor and avatarLetter give both).
Rectangle {
    id: root

    property real size: 88
    property color discColor
    property string letter

    width: size
    height: size
    radius: size / 2
    color: discColor

    Text {
        objectName: "letter"
        anchors.centerIn: parent
        text: root.letter
        textFormat: Text.PlainText
        font.pixelSize: root.size * 0.46
        font.weight: 900
        color: Qt.rgba(0, 0, 0, 0.78)
    }
}
