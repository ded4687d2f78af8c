pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The Anime tab: kind chips, the "anime" filter bar, category chips and a grid of tiles built
// only as far as it is seen, plus 1000 pixels ahead (behaviour in AnimeModel). With no anime at
// all it explains why and offers the Series tab.
FocusScope {
    id: root
    objectName: "animeScreen"

    required property AppState appState
    required property SettingsState settings
    readonly property AnimeModel model: anime
    readonly property GridView grid: tiles
    // Read through maxTile, so that a new poster size or kind lays the grid out again.
    readonly property var geometry: anime.maxTile > 0 ? anime.geometry(width - 24)
                                                      : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    AnimeModel {
        id: anime
        navigator: Navigator
        app: root.appState
        settings: root.settings
    }

    Column {
        id: explainer
        objectName: "explainer"
        anchors.centerIn: parent
        width: Math.min(560, root.width - 64)
        spacing: 12
        visible: anime.none

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "auto_awesome"
            size: 56
            color: Theme.muted
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No anime found")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.title
            font.weight: Font.ExtraBold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeight: 1.4
            text: qsTr("This page lists the categories whose names say anime, manga, donghua, shonen and similar, and titles marked (Anime). Your library has none. Anime in a category named something else is still under Series and Movies.")
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.body
        }
        ThemeButton {
            objectName: "browseSeries"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Browse series")
            onClicked: anime.browseSeries(root)
        }
    }

    ChipRow {
        id: kindChips
        objectName: "kindChips"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: !anime.none && anime.kindChips.length > 0
        height: visible ? implicitHeight + 16 : 0
        topMargin: 8
        bottomMargin: 8
        leftMargin: 12
        rightMargin: 12
        labels: anime.kindChips
        selected: anime.kindChip
        onSelect: index => anime.chooseKind(index)
    }

    VodFilterBar {
        id: bar
        objectName: "filterBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: kindChips.bottom
        visible: !anime.none
        appState: root.appState
        list: "anime"
        noun: "anime"
        count: anime.count
    }

    ChipRow {
        id: categoryChips
        objectName: "categoryChips"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        visible: !anime.none && anime.categoryChips.length > 0
        height: visible ? implicitHeight + 16 : 0
        topMargin: 8
        bottomMargin: 8
        leftMargin: 12
        rightMargin: 12
        labels: anime.categoryChips
        selected: anime.categoryChip
        onSelect: index => anime.chooseCategory(index)
    }

    Text {
        objectName: "noMatchText"
        anchors.centerIn: tiles
        visible: !anime.none && anime.count === 0
        text: qsTr("No anime matches the filters.")
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.heading
    }

    GridView {
        id: tiles
        objectName: "tileGrid"
        anchors.top: categoryChips.bottom
        anchors.bottom: parent.bottom
        // The 12-pixel inset is a margin inside the clip, so that a focused tile of the first or
        // last column grows and rings in full.
        width: root.geometry.columns * cellWidth + 24
        visible: !anime.none && anime.count > 0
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
        model: anime.items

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
                appState: root.appState
                favorite: anime.revision >= 0 && anime.isFavorite(cell.index)
                offline: anime.revision >= 0 && anime.isOffline(cell.index)
                onTap: anime.open(cell.index)
                onLongPress: anime.menu(tile, cell.index)
            }
        }
    }
}
