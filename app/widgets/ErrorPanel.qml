pragma ComponentBehavior: Bound
import QtQuick

// Stands in for a part of a screen that failed to build.
Rectangle {
    id: root

    required property string text

    color: "#14161d"

    Text {
        objectName: "errorText"
        anchors.fill: parent
        anchors.margins: 12
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: "white"
        opacity: 0.7
        font.pointSize: 12
    }
}
