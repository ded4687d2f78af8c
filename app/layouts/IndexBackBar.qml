pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The bottom bar of the narrow list-style layouts off Home: one tap target back to Home.
FocusSurface {
    id: root

    required property string layout
    required property int tab

    signal select(int tab)

    implicitHeight: 56
    radius: 0
    label: qsTr(NavTables.englishLabel(layout, 0))
    onTap: root.select(0)

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceHi
        Behavior on color {
            ColorAnimation { duration: 200 }
        }
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_back"
            color: Theme.accent
        }
        Text {
            id: home
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: Theme.heading
            font.weight: Font.ExtraBold
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            horizontalAlignment: Text.AlignRight
            text: qsTr(NavTables.englishLabel(root.layout, root.tab))
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.heading
        }
    }
}
