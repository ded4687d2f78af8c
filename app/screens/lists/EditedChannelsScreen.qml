pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The channels the user renamed, hid or pinned, pins first (behaviour in EditedChannelsModel).
// Pushed from the library settings; pins move up and down, and changes are undone per channel or
// all at once.
Rectangle {
    id: root
    objectName: "editedChannelsScreen"

    // What the routing handed over (nothing for this page).
    property var args: ({})
    readonly property string page: "EditedChannelsScreen"
    property AppState app: AppState
    readonly property EditedChannelsModel edits: edits
    readonly property ListView list: rows

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    EditedChannelsModel {
        id: edits
        app: root.app
    }

    ListsBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: qsTr("Edited channels")
        onBack: root.close()

        ListsBarButton {
            objectName: "undoAll"
            visible: !edits.empty
            text: qsTr("Undo all")
            label: qsTr("Undo all")
            onTap: edits.undoAll(root)
        }
    }

    Text {
        objectName: "emptyText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        visible: edits.empty
        padding: 24
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        lineHeight: 1.4
        text: qsTr("No channel has been changed. Press and hold a channel to rename it, hide it or pin it to the top.")
        textFormat: Text.PlainText
        font.pixelSize: Theme.body
        color: Theme.muted
    }

    ListView {
        id: rows
        objectName: "editRows"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        leftMargin: 12
        rightMargin: 12
        clip: true
        spacing: 4
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: edits.rows

        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "editRow" + index
            width: rows.width - 24
            height: 64

            Icon {
                objectName: "rowIcon"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: row.modelData.icon
                size: 26
                color: Theme.text
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 58
                anchors.right: actions.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "rowName"
                    width: parent.width
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.heading
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    objectName: "rowStatus"
                    width: parent.width
                    text: row.modelData.status
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.label
                    color: Theme.muted
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                ListsBarButton {
                    objectName: "moveUp"
                    visible: row.modelData.up
                    icon: "arrow_upward"
                    label: qsTr("Move up")
                    onTap: edits.moveUp(row.modelData.key)
                }
                ListsBarButton {
                    objectName: "moveDown"
                    visible: row.modelData.down
                    icon: "arrow_downward"
                    label: qsTr("Move down")
                    onTap: edits.moveDown(row.modelData.key)
                }
                ListsBarButton {
                    objectName: "undo"
                    text: qsTr("Undo")
                    label: qsTr("Undo")
                    focus: row.index === 0
                    onTap: edits.undo(row.modelData.key)
                }
            }
        }
    }
}
