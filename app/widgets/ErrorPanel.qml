pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Stands in for a part of a screen that failed to build.
Rectangle {
    id: root

    required property string text

    color: Theme.failedPanel

    Text {
        objectName: "errorText"
        anchors.fill: parent
        anchors.margins: 12
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: Theme.overMedia
        opacity: 0.7
        font.pixelSize: Theme.heading
    }
}
