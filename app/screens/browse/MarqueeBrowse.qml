pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The default browse view: the filter bar, the category chips and a grid of tiles built only
// as far as it is seen, plus 1000 pixels ahead.
FocusScope {
    id: root
    objectName: "marqueeBrowse"

    property BrowseModel browse
    readonly property GridView grid: tiles
    readonly property FilterBar filterBar: bar
    readonly property ChipRow chipRow: chips
    // Read through maxTile, so that a new poster size lays the grid out again.
    readonly property var geometry: browse && browse.maxTile > 0 ? browse.geometry(width - 24)
                                                                  : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    Text {
        objectName: "nothingText"
        anchors.centerIn: parent
        visible: root.browse.nothing
        text: root.browse.nothingText
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.heading
    }

    FilterBar {
        id: bar
        objectName: "filterBar"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: !root.browse.nothing
        appState: root.browse.app
        list: root.browse.filterList
        noun: root.browse.kind === "live" ? "" : root.browse.noun
        count: root.browse.count
    }

    ChipRow {
        id: chips
        objectName: "chips"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        height: implicitHeight + 16
        topMargin: 8
        bottomMargin: 8
        leftMargin: 12
        rightMargin: 12
        visible: !root.browse.nothing
        labels: root.browse.chips
        selected: root.browse.chip
        onSelect: index => root.browse.choose(index)
    }

    Text {
        objectName: "noMatchText"
        anchors.centerIn: tiles
        visible: !root.browse.nothing && root.browse.count === 0
        text: root.browse.noMatchText
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.heading
    }

    GridView {
        id: tiles
        objectName: "tileGrid"
        anchors.top: chips.bottom
        anchors.bottom: parent.bottom
        // The 12-pixel inset is a margin inside the clip, so that a focused tile of the first or
        // last column grows and rings in full.
        width: root.geometry.columns * cellWidth + 24
        visible: !root.browse.nothing && root.browse.count > 0
        clip: true
        leftMargin: 12
        rightMargin: 12
        topMargin: 12
        bottomMargin: 12
        cellWidth: root.geometry.tileWidth + 12
        cellHeight: root.geometry.tileHeight + 12
        cacheBuffer: 1000
        reuseItems: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: root.browse.items

        delegate: Item {
            id: cell

            required property int index
            required property var item

            width: tiles.cellWidth
            height: tiles.cellHeight

            MediaTile {
                id: tile
                objectName: "tile"
                width: root.geometry.tileWidth
                height: root.geometry.tileHeight
                item: cell.item
                appState: root.browse.app
                favorite: root.browse.revision >= 0 && root.browse.isFavorite(cell.index)
                offline: root.browse.revision >= 0 && root.browse.isOffline(cell.index)
                onTap: root.browse.open(cell.index)
                onLongPress: root.browse.menu(tile, cell.index)
            }
        }
    }
}
