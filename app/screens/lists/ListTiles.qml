pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The titles of a list page as a grid of 2:3 tiles, built only as far as it is seen; `page` is
// the page's model (MyListsModel, CollectionModel). Tiles show the favourite mark, never the
// offline one. With `focusFirst` the first tile takes the focus once, when the page opens.
GridView {
    id: tiles
    objectName: "tileGrid"

    property ListPage page
    property bool focusFirst: false
    // Once a tile had the focus, tiles built anew (the list changed) leave it where it is.
    property bool focusTaken: false
    // Space around the tiles, inside the clip so that a focused tile rings in full.
    property real inset: 12
    // Read through maxTile, so that a new poster size lays the grid out again.
    readonly property var geometry: page && page.maxTile > 0 ? page.geometry(width - 2 * inset)
                                                             : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    signal activated(int index)
    signal held(Item tile, int index)

    clip: true
    leftMargin: inset
    rightMargin: inset
    topMargin: inset
    bottomMargin: inset
    cellWidth: geometry.tileWidth + 12
    cellHeight: geometry.tileHeight + 12
    cacheBuffer: 1000
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    model: page ? page.items : null

    delegate: Item {
        id: cell

        required property int index
        required property var item

        width: tiles.cellWidth
        height: tiles.cellHeight

        MediaTile {
            id: tile
            objectName: "tile"
            width: tiles.geometry.tileWidth
            height: tiles.geometry.tileHeight
            item: cell.item
            appState: tiles.page.app
            autofocus: tiles.focusFirst && !tiles.focusTaken && cell.index === 0
            onFocusedChanged: if (focused) tiles.focusTaken = true
            favorite: tiles.page.revision >= 0 && tiles.page.isFavorite(cell.index)
            onTap: tiles.activated(cell.index)
            onLongPress: tiles.held(tile, cell.index)
        }
    }
}
