pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// My list and the collections, one at a time, in the user's order or A to Z (behaviour in
// MyListsModel). Pushed as a page; Back closes it. A long press on a title opens its sheet.
Rectangle {
    id: root
    objectName: "myListsScreen"

    // What the routing handed over (nothing for this page).
    property var args: ({})
    readonly property string page: "MyListsScreen"
    property AppState app: AppState
    property SettingsState settings: SettingsState
    readonly property MyListsModel lists: lists
    readonly property ChipRow chipRow: chips
    readonly property GridView grid: tiles

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    // The first title takes the focus once, as the page has opened (a remote starts there); a
    // list shown anew later leaves the focus alone.
    property bool focusTaken: false

    function focusFirst(tile) {
        const opened = !root.StackView.view || root.StackView.status === StackView.Active
        if (root.focusTaken || !opened || !tile)
            return
        root.focusTaken = true
        tile.forceActiveFocus(Qt.OtherFocusReason)
    }

    StackView.onActivated: root.focusFirst(tiles.firstTile())

    MyListsModel {
        id: lists
        navigator: Navigator
        app: root.app
        settings: root.settings
    }

    ListsBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: lists.title
        onBack: root.close()

        ListsBarButton {
            objectName: "newList"
            icon: "add"
            label: qsTr("New list")
            onTap: lists.newList(root)
        }
        ListsBarButton {
            id: menuButton
            objectName: "listMenu"
            visible: lists.collectionShown
            icon: "more_vert"
            label: qsTr("Rename")
            onTap: listMenu.open()
        }
    }

    PickMenu {
        id: listMenu
        anchorX: root.width - width - 16
        anchorY: bar.y + bar.height - 8

        PickRow {
            objectName: "renameList"
            width: listMenu.availableWidth
            height: 48
            focus: true
            label: qsTr("Rename")
            onTap: {
                listMenu.close()
                lists.renameList(root)
            }
        }
        PickRow {
            objectName: "deleteList"
            width: listMenu.availableWidth
            height: 48
            label: qsTr("Delete")
            onTap: {
                listMenu.close()
                lists.deleteList(root)
            }
        }
    }

    ChipRow {
        id: chips
        objectName: "chips"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        leftMargin: 16
        rightMargin: 16
        labels: lists.chips
        selected: lists.chip
        onSelect: index => lists.choose(index)
    }

    Item {
        id: orderRow
        objectName: "orderRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: chips.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: 48

        Row {
            id: orders
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: 4
                text: qsTr("Order:")
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.muted
            }
            Repeater {
                // "Mine" reads the same in every language.
                model: [{ text: "Mine", alphabetical: false }, { text: qsTr("A to Z"), alphabetical: true }]

                FocusSurface {
                    id: order
                    required property var modelData
                    readonly property bool chosen: modelData.alphabetical === lists.alphabetical
                    objectName: modelData.alphabetical ? "orderAz" : "orderMine"
                    anchors.verticalCenter: parent.verticalCenter
                    width: orderText.implicitWidth + 28 + 2 * frameWidth
                    height: 36 + 2 * frameWidth
                    radius: 16
                    label: "Order: " + modelData.text
                    onTap: lists.alphabetical = order.modelData.alphabetical

                    Rectangle {
                        objectName: "fill"
                        anchors.fill: parent
                        radius: order.clipRadius
                        color: order.chosen ? Theme.accent : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

                        Text {
                            id: orderText
                            anchors.centerIn: parent
                            text: order.modelData.text
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.label
                            font.weight: 700
                            color: order.chosen ? Theme.onAccent : Theme.text
                        }
                    }
                }
            }
        }

        Text {
            objectName: "orderHint"
            anchors.left: orders.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Press and hold a title to move it")
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: Theme.caption
            color: Theme.muted
        }
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: tiles
        width: Math.min(tiles.width - 48, 640)
        visible: lists.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: lists.emptyText
        textFormat: Text.PlainText
        font.pixelSize: Theme.heading
        color: Theme.muted
    }

    ListTiles {
        id: tiles
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: orderRow.bottom
        anchors.bottom: parent.bottom
        visible: lists.count > 0
        page: lists
        inset: 16
        // Once the tile is in its place in the grid.
        onFirstBuilt: tile => Qt.callLater(root.focusFirst, tile)
        onActivated: index => lists.open(index)
        onHeld: (tile, index) => lists.menu(tile, index)
    }
}
