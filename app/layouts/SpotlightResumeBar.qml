pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The bar over the bottom of a narrow spotlight Home: the most recent title, and how far it was
// watched; selecting it opens the title.
FocusSurface {
    id: root

    required property SpotlightViewModel model

    height: content.implicitHeight + 20 + 2 * frameWidth
    radius: 16
    label: root.model.resumeLabel
    onTap: root.model.openResume()

    Rectangle {
        anchors.fill: parent
        radius: root.clipRadius
        color: Theme.surfaceHi

        Row {
            id: content
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28
            spacing: 12

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "play_circle"
                size: 32
                color: Theme.accent
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 44

                Text {
                    objectName: "resumeName"
                    width: parent.width
                    text: root.model.resumeName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.body
                    font.weight: 700
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "resumeLine"
                    width: parent.width
                    text: root.model.resumeLine
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.label
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }
}
