pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// Every collection with its counts, and new, renamed and deleted collections (behaviour in
// CollectionsModel). Pushed from the library settings; a row opens its collection's page.
Rectangle {
    id: root
    objectName: "collectionsScreen"

    // What the routing handed over (nothing for this page).
    property var args: ({})
    readonly property string page: "CollectionsScreen"
    property AppState app: AppState
    readonly property CollectionsModel collections: collections
    readonly property Flickable list: rows

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    CollectionsModel {
        id: collections
        navigator: Navigator
        app: root.app
    }

    ListsBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: qsTr("Collections")
        onBack: root.close()
    }

    PickMenu {
        id: rowMenu

        property string name

        PickRow {
            objectName: "renameCollection"
            width: rowMenu.availableWidth
            height: 48
            focus: true
            label: qsTr("Rename")
            onTap: {
                rowMenu.close()
                collections.rename(root, rowMenu.name)
            }
        }
        PickRow {
            objectName: "deleteCollection"
            width: rowMenu.availableWidth
            height: 48
            label: qsTr("Delete")
            onTap: {
                rowMenu.close()
                collections.remove(root, rowMenu.name)
            }
        }
    }

    Flickable {
        id: rows
        objectName: "collectionRows"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 12
            width: rows.width - 24
            spacing: 4

            Text {
                objectName: "explainer"
                width: parent.width
                visible: collections.empty
                padding: 24
                wrapMode: Text.Wrap
                lineHeight: 1.4
                text: qsTr("A collection is a list you name, like \"Friday movie night\" or \"Kids\".\nOpen a movie or a series and choose Add to collection.")
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                color: Theme.muted
            }

            Repeater {
                model: collections.rows

                SheetRow {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "collectionRow" + index
                    width: column.width - 24
                    focus: index === 0
                    icon: "collections_bookmark"
                    iconColor: Theme.text
                    title: modelData.name
                    detail: modelData.subtitle
                    onTap: collections.open(row.modelData.name)

                    ListsBarButton {
                        id: menuButton
                        objectName: "rowMenu"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "more_vert"
                        label: qsTr("Rename")
                        onTap: {
                            const at = menuButton.mapToItem(root, 0, menuButton.height)
                            rowMenu.name = row.modelData.name
                            rowMenu.anchorX = Math.max(0, at.x + menuButton.width - rowMenu.width)
                            rowMenu.anchorY = at.y
                            rowMenu.open()
                        }
                    }
                }
            }

            SheetRow {
                objectName: "newCollection"
                width: column.width - 24
                icon: "add"
                iconColor: Theme.text
                title: qsTr("New collection")
                onTap: collections.newCollection(root)
            }
        }
    }
}
