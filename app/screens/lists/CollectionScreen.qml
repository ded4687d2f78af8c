pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// One collection's titles (behaviour in CollectionModel); `args.name` names it. A long press
// takes a title out at once, with a notice. Back returns to the collections.
Rectangle {
    id: root
    objectName: "collectionScreen"

    // What the routing handed over: the collection's name.
    property var args: ({})
    readonly property string page: "CollectionScreen"
    property AppState app: AppState
    property SettingsState settings: SettingsState
    readonly property CollectionModel collection: collection
    readonly property GridView grid: tiles

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    CollectionModel {
        id: collection
        navigator: Navigator
        app: root.app
        settings: root.settings
        name: root.args.name !== undefined ? root.args.name : ""
    }

    ListsBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: collection.name
        onBack: root.close()
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: tiles
        visible: collection.count === 0
        text: qsTr("Nothing here yet.")
        textFormat: Text.PlainText
        font.pixelSize: Theme.heading
        color: Theme.muted
    }

    ListTiles {
        id: tiles
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        visible: collection.count > 0
        page: collection
        inset: 12
        onActivated: index => collection.open(index)
        onHeld: (tile, index) => collection.removeAt(root, index)
    }
}
