import QtQuick
import Brintle

// Thirty media tiles in a grid for the on-screen test: `tiles` is a list of
// { item, favorite, offline } that the test hands in.
Rectangle {
    id: root

    property var tiles: []
    property alias grid: grid

    color: Theme.bg

    function tile(index) {
        return repeater.itemAt(index)
    }

    Grid {
        id: grid
        x: 40
        y: 40
        columns: 10
        spacing: 24

        Repeater {
            id: repeater
            model: root.tiles

            MediaTile {
                required property var modelData
                required property int index

                objectName: "tile" + index
                width: 128
                height: 192
                item: modelData.item
                favorite: modelData.favorite
                offline: modelData.offline
                onTap: {}
            }
        }
    }
}
