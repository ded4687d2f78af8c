pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The top bar of wide screens: wordmark, the tabs, Settings and the clock; in spotlight a
// floating pill of tabs instead.
Item {
    id: root

    required property string layout
    required property int tab
    property bool animeVisible: true
    property bool marvikVisible: false
    property bool use24h: true

    signal select(int tab)

    readonly property bool spotlight: layout === "spotlight"
    readonly property bool pill: spotlight || layout === "daylight"
    readonly property bool square: layout === "bento"
    readonly property var tabs: NavTables.topTabs(layout, animeVisible, marvikVisible)

    implicitHeight: spotlight ? floating.implicitHeight + 16 : 60

    Component {
        id: tabButton
        NavTab {
            required property int modelData
            objectName: "tab" + modelData
            text: qsTr(NavTables.englishLabel(root.layout, modelData))
            selected: modelData === root.tab
            pill: root.pill
            square: root.square
            onTap: root.select(modelData)
        }
    }
    component SettingsTab: NavTab {
        objectName: "tab6"
        text: qsTr("Settings")
        icon: "settings_outlined"
        selected: root.tab === 6
        pill: root.pill
        square: root.square
        onTap: root.select(6)
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.spotlight
        color: Theme.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.line
        }
    }

    Row {
        id: bar
        visible: !root.spotlight
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        Rectangle {
            visible: root.layout === "daylight"
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: Theme.accent
        }
        Item {
            visible: root.layout === "daylight"
            width: 8
            height: 1
        }
        Text {
            objectName: "wordmark"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("BRINTLE")
            textFormat: Text.PlainText
            color: root.layout === "daylight" ? Theme.text : Theme.accent
            font.pixelSize: Theme.heading
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.6
        }
        Item {
            width: 24
            height: 1
        }
        Flickable {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, bar.width - x - settingsTab.width - 16 - clock.width)
            height: tabRow.implicitHeight
            contentWidth: tabRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: tabRow
                spacing: root.square ? 2 : 4
                Repeater {
                    model: root.tabs
                    delegate: tabButton
                }
            }
        }
        SettingsTab {
            id: settingsTab
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            width: 16
            height: 1
        }
        NavClock {
            id: clock
            anchors.verticalCenter: parent.verticalCenter
            use24h: root.use24h
        }
    }

    // Spotlight: the tabs float in a washed pill, Settings at the right.
    Item {
        id: floating
        visible: root.spotlight
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 6
        implicitHeight: pillBox.height

        Rectangle {
            id: pillBox
            x: parent.width / 8 + Math.max(0, (parent.width * 6 / 8 - width) / 2)
            width: Math.min(pillRow.implicitWidth + 8, parent.width * 6 / 8)
            height: pillRow.implicitHeight + 8
            radius: 40
            color: Theme.wash
            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 4
                scale: Math.min(1, (pillBox.width - 8) / Math.max(1, implicitWidth))
                Repeater {
                    model: root.tabs
                    delegate: tabButton
                }
            }
        }
        SettingsTab {
            anchors.right: parent.right
            anchors.verticalCenter: pillBox.verticalCenter
        }
    }
}
