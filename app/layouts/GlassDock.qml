pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The glass layout's dock of tabs; for now a plain row of pill tabs.
Item {
    id: root

    required property string layout
    required property int tab
    property bool animeVisible: true
    property bool marvikVisible: false

    signal select(int tab)

    implicitHeight: row.implicitHeight + 16

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Repeater {
            model: NavTables.railOrder(root.animeVisible, root.marvikVisible)
            NavTab {
                required property int modelData
                objectName: "tab" + modelData
                text: qsTr(NavTables.englishLabel(root.layout, modelData))
                selected: modelData === root.tab
                pill: true
                onTap: root.select(modelData)
            }
        }
    }
}
