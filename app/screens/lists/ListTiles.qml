pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The titles of a list page as a grid of 2:3 tiles, built only as far as it is seen; `page` is
// the page's model (MyListsModel, CollectionModel). Tiles show the favourite mark, never the
// offline one. The first tile announces itself as it is built (`firstBuilt`), for a page that
// focuses it as it opens.
GridView {
    id: tiles
    objectName: "tileGrid"

    property ListPage page
    // Space around the tiles, inside the clip so that a focused tile rings in full.
    property real inset: 12
    // Read through maxTile, so that a new poster size lays the grid out again.
    readonly property var geometry: page && page.maxTile > 0 ? page.geometry(width - 2 * inset)
                                                             : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    signal activated(int index)
    signal held(Item tile, int index)
    signal firstBuilt(Item tile)

    // The first tile, when it is built.
    function firstTile() {
        const cell = tiles.itemAtIndex(0)
        return cell ? cell.children[0] : null
    }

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
            favorite: tiles.page.revision >= 0 && tiles.page.isFavorite(cell.index)
            onTap: tiles.activated(cell.index)
            onLongPress: tiles.held(tile, cell.index)
            Component.onCompleted: if (cell.index === 0) tiles.firstBuilt(tile)
        }
    }
}
