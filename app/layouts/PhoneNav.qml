pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The bottom bar of narrow screens: a few tabs with their labels, and More for the rest in a
// bottom sheet.
Item {
    id: root

    required property string layout
    required property int tab
    property bool animeVisible: true
    property bool marvikVisible: false

    signal select(int tab)

    readonly property var bar: NavTables.phoneBar(layout, animeVisible, marvikVisible)
    readonly property var more: NavTables.phoneMore(layout, animeVisible, marvikVisible)
    readonly property int highlighted: NavTables.phoneHighlight(layout, animeVisible, marvikVisible, tab)
    readonly property alias moreSheet: sheet

    implicitHeight: 72

    Rectangle {
        anchors.fill: parent
        color: Theme.navBackground
    }

    component Entry: FocusSurface {
        id: entry
        property string text
        property string icon
        property bool current
        radius: 12
        label: text
        width: root.width / Math.max(1, entries.count + (root.more.length > 0 ? 1 : 0))
        height: root.height
        Accessible.checkable: true
        Accessible.checked: current

        Column {
            anchors.centerIn: parent
            spacing: 4
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 28
                radius: 14
                color: entry.current ? Theme.navIndicator : "transparent"
                Icon {
                    anchors.centerIn: parent
                    name: entry.icon
                    color: entry.current ? Theme.text : Theme.muted
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: entry.text
                textFormat: Text.PlainText
                color: entry.current ? Theme.text : Theme.muted
                font.pixelSize: Theme.caption
                font.weight: entry.current ? Font.Bold : Font.Medium
            }
        }
    }

    Row {
        anchors.fill: parent

        Repeater {
            id: entries
            model: root.bar
            Entry {
                required property int modelData
                required property int index
                objectName: "tab" + modelData
                text: qsTr(NavTables.englishLabel(root.layout, modelData))
                current: index === root.highlighted
                icon: NavTables.icon(root.layout, modelData, current)
                onTap: root.select(modelData)
            }
        }
        Entry {
            objectName: "more"
            visible: root.more.length > 0
            text: qsTr("More")
            icon: "keyboard_control"
            current: root.highlighted === entries.count
            onTap: sheet.open()
        }
    }

    SheetFrame {
        id: sheet
        objectName: "moreSheet"
        // Placed over the whole window, not over the bar.
        parent: T.Overlay.overlay
        maxWidth: 560

        Column {
            spacing: 4

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 4
                radius: 2
                color: Theme.muted
            }
            Repeater {
                model: root.more
                FocusSurface {
                    id: row
                    required property int modelData
                    required property int index
                    readonly property bool current: modelData === root.tab
                    objectName: "moreRow" + modelData
                    width: sheet.availableWidth
                    height: 52
                    radius: 10
                    autofocus: index === 0
                    label: qsTr(NavTables.englishLabel(root.layout, modelData))
                    onTap: {
                        sheet.close();
                        root.select(modelData);
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: row.clipRadius
                        color: row.current ? Theme.navIndicator : "transparent"
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        spacing: 16
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: NavTables.icon(root.layout, row.modelData, row.current)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.label
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.heading
                            font.weight: row.current ? Font.Bold : Font.Normal
                        }
                    }
                }
            }
        }
    }
}
