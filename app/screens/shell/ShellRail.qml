pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The vertical navigation rail of the wide marquee layout. In TV mode only the selected
// destination shows its label.
Rectangle {
    id: root

    required property int tab
    property bool animeVisible: true
    property bool marvikVisible: false

    signal select(int tab)

    readonly property var order: NavTables.railOrder(animeVisible, marvikVisible)
    readonly property int highlighted: NavTables.railHighlight(animeVisible, marvikVisible, tab)

    implicitWidth: Theme.railMinWidth
    color: Theme.railBackground

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        spacing: 4

        Repeater {
            model: root.order
            FocusSurface {
                id: dest
                required property int modelData
                required property int index
                readonly property bool current: index === root.highlighted
                readonly property bool labelled: !TvScope.tv || current
                objectName: "rail" + modelData
                width: root.width - 8
                height: column.implicitHeight + 16
                radius: 12
                label: qsTr(NavTables.englishDestLabel(modelData))
                // The order is read again at the press: visibility may have changed meanwhile.
                onTap: root.select(NavTables.railOrder(root.animeVisible, root.marvikVisible)[index])
                Accessible.checkable: true
                Accessible.checked: current

                Column {
                    id: column
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 32
                        radius: 16
                        color: dest.current ? Theme.railIndicator : "transparent"
                        Icon {
                            anchors.centerIn: parent
                            name: dest.current ? NavTables.filledIcon(dest.modelData) : NavTables.outlinedIcon(dest.modelData)
                            size: Theme.railIconSize
                            color: dest.current ? Theme.railSelected : Theme.railUnselectedIcon
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: dest.labelled
                        text: dest.label
                        textFormat: Text.PlainText
                        color: dest.current ? Theme.railSelected : Theme.muted
                        font.pixelSize: Theme.caption
                        font.weight: dest.current ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }
}
