pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The top of a page on the stack: the back button and the page's title, larger in TV mode.
// Pressing the button asks the page to close through `back`.
Item {
    id: root

    property string title

    signal back()

    implicitWidth: row.implicitWidth
    implicitHeight: 48

    Row {
        id: row
        spacing: 8

        FocusSurface {
            objectName: "back"
            width: 48
            height: 48
            radius: 24
            label: qsTr("Back")
            onTap: root.back()

            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                color: Theme.text
            }
        }
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: TvScope.tv ? Theme.display : Theme.title
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }
}
