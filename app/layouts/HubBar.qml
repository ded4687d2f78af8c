pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Above every tab but Home in the wide launcher-style layouts: the way Home, the tab's title
// and the clock.
Item {
    id: root

    required property string layout
    required property int tab
    property bool use24h: true

    signal select(int tab)

    implicitHeight: 60

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.line
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        NavTab {
            objectName: "hubButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(NavTables.englishLabel(root.layout, 0))
            icon: NavTables.icon(root.layout, 0, false)
            onTap: root.select(0)
        }
        Item {
            width: 14
            height: 1
        }
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - clock.width
            text: qsTr(NavTables.englishLabel(root.layout, root.tab))
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.title
            font.weight: Font.ExtraBold
        }
        NavClock {
            id: clock
            anchors.verticalCenter: parent.verticalCenter
            use24h: root.use24h
        }
    }
}
