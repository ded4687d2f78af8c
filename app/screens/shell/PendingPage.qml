pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// A page still to come: its name and what it was opened with; Back closes it.
Rectangle {
    id: root

    property string page
    property string comingWith
    // What the routing handed over.
    property var args: ({})

    color: Theme.bg
    focus: true
    Keys.onEscapePressed: if (StackView.view) StackView.view.pop()

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.args.title !== undefined ? root.args.title : root.page
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.display
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.comingWith
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.heading
        }
    }
}
