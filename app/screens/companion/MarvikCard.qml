pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A message of the companion tab, centred and at most 420 wide: the icon in the accent colour,
// a bold title, a muted text, and a button when it has a label.
Item {
    id: root

    property string icon
    property string title
    property string text
    property string buttonText
    property string buttonIcon

    signal activated()

    Column {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        spacing: 12

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 56
            color: Theme.accent
        }
        Text {
            objectName: "cardTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: Theme.title
            font.weight: Font.Bold
        }
        Text {
            objectName: "cardText"
            width: parent.width
            text: root.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.muted
            font.pixelSize: Theme.body
        }
        Item {
            width: 1
            height: 4
            visible: root.buttonText !== ""
        }
        ThemeButton {
            objectName: "cardButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.buttonText !== ""
            text: root.buttonText
            icon.name: root.buttonIcon
            onClicked: root.activated()
        }
    }
}
