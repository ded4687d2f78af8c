pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// Public lists of free channels, ticked across four tabs and added as one playlist source
// (behaviour in FreePlaylistsModel). Pushed as a page; adding or Back closes it.
Rectangle {
    id: root

    // What the routing handed over (nothing for this page).
    property var args: ({})
    property AppState app: AppState
    readonly property alias lists: lists
    readonly property bool tv: TvScope.tv

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    FreePlaylistsModel {
        id: lists
        app: root.app
        onAdded: root.close()
    }

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        PageHeader {
            title: qsTr("Free public channels")
            onBack: root.close()
        }

        Rectangle {
            objectName: "notice"
            width: parent.width
            height: notice.implicitHeight + 24
            radius: 12
            color: Theme.wash
            border.width: 1
            border.color: Theme.line

            Text {
                id: notice
                x: 12
                y: 12
                width: parent.width - 24
                wrapMode: Text.Wrap
                text: qsTr("These are public lists of free and publicly available channels kept by third parties (iptv-org and Free-TV). Brintle does not host them or check them. Some channels are offline or only work in some countries, and what you may watch depends on where you live. Tick the lists you want; they are combined into one library.")
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.muted
            }
        }

        ChipRow {
            objectName: "tabs"
            width: parent.width
            labels: lists.tabs
            selected: lists.tab
            onSelect: index => lists.tab = index
        }

        TvTextField {
            id: search
            objectName: "search"
            width: Math.min(parent.width, 480)
            visible: lists.searchable
            placeholderText: qsTr("Search countries")
            startInset: 48
            text: lists.query
            onChanged: value => lists.query = value

            Icon {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.muted
            }
            Text {
                x: 48
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text === "" && !search.lookFocused
                text: qsTr("Search countries")
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                color: Theme.muted
            }
        }

        FocusSurface {
            id: all
            objectName: "all"
            width: parent.width
            height: 52
            radius: 10
            visible: !lists.waiting
            enabled: lists.allEnabled
            opacity: enabled ? 1 : 0.5
            label: lists.allTitle
            onTap: lists.setAll(!lists.allChecked)

            Row {
                anchors.fill: parent
                anchors.leftMargin: 12
                spacing: 12

                Icon {
                    objectName: "box"
                    anchors.verticalCenter: parent.verticalCenter
                    name: lists.allChecked ? "check_box" : "check_box_outline_blank"
                    color: lists.allChecked ? Theme.accent : Theme.muted
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: lists.allTitle
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.heading
                    font.weight: Font.Bold
                    color: Theme.text
                }
            }
        }
    }

    BusyIndicator {
        objectName: "countriesBusy"
        anchors.centerIn: parent
        visible: lists.waiting
        running: lists.waiting
    }

    ListView {
        id: rows
        objectName: "rows"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: bar.top
        anchors.margins: 16
        anchors.topMargin: 4
        visible: !lists.waiting
        clip: true
        spacing: 4
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: lists

        delegate: FocusSurface {
            id: row

            required property int index
            required property string name
            required property string description
            required property bool chosen

            objectName: "list" + index
            width: ListView.view.width
            height: Math.max(60, texts.implicitHeight + 20)
            radius: 10
            label: name
            onTap: lists.toggle(index, !chosen)

            Row {
                anchors.fill: parent
                anchors.leftMargin: 12
                spacing: 12

                Icon {
                    objectName: "box"
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.chosen ? "check_box" : "check_box_outline_blank"
                    color: row.chosen ? Theme.accent : Theme.muted
                }
                Column {
                    id: texts
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 60

                    Text {
                        width: parent.width
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.heading
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        text: row.description
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: Theme.label
                        color: Theme.muted
                    }
                }
            }
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 76
        color: Theme.surface

        Text {
            objectName: "count"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: lists.countText
            textFormat: Text.PlainText
            font.pixelSize: Theme.body
            color: Theme.muted
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            ThemeButton {
                objectName: "clear"
                anchors.verticalCenter: parent.verticalCenter
                visible: lists.chosenCount > 0
                kind: ThemeButton.Kind.Text
                text: qsTr("Clear")
                onClicked: lists.clear()
            }
            ThemeButton {
                id: add
                objectName: "add"
                anchors.verticalCenter: parent.verticalCenter
                enabled: lists.chosenCount > 0
                kind: ThemeButton.Kind.Filled
                text: lists.addText
                onClicked: lists.add(add)
            }
        }
    }
}
