pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The spotlight layout's poster wall (behaviour in SpotlightViewModel): one section at a time,
// chosen with the chips, as a grid of tiles built only as far as it is seen. Wide, the details
// of the focused title stand at the left; narrow, a search field leads to the Search tab and, on
// the Home tab, the resume bar floats over the bottom. It has no keys of its own: the arrows
// move the focus by direction and Back belongs to the shell.
FocusScope {
    id: root
    objectName: "spotlightView"

    // { title, items } with items a MediaListPtr, in display order.
    property var sections: []
    // The Home tab's view: the resume bar shows on narrow screens.
    property bool resume: false
    property AppState appState: null
    property SettingsState settings: null
    readonly property SpotlightViewModel model: view
    readonly property GridView grid: tiles
    readonly property ChipRow chipRow: chips
    readonly property SpotlightDetails details: pane
    readonly property FocusSurface searchField: search
    readonly property SpotlightResumeBar resumeBar: bar
    readonly property real inset: view.wide ? 12 : 16
    // Read through maxTile, so that a new poster size or section lays the grid out again.
    readonly property var geometry: view.maxTile > 0 ? view.geometry(tiles.width - 2 * inset)
                                                     : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    SpotlightViewModel {
        id: view
        navigator: Navigator
        app: root.appState
        settings: root.settings
        sections: root.sections
        resume: root.resume
        width: root.Window.width > 0 ? root.Window.width : root.width
        tv: TvScope.tv
    }

    Text {
        objectName: "nothingText"
        anchors.centerIn: parent
        visible: view.nothing
        text: view.nothingText
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.heading
    }

    SpotlightDetails {
        id: pane
        objectName: "details"
        width: 380
        height: parent.height
        visible: view.wide && !view.nothing
        model: view
    }

    Item {
        id: body
        objectName: "wall"
        x: pane.visible ? pane.width : 0
        width: parent.width - x
        height: parent.height
        visible: !view.nothing

        FocusSurface {
            id: search
            objectName: "searchField"
            x: 16
            y: 12
            width: parent.width - 32
            height: view.showSearch ? searchRow.implicitHeight + 24 + 2 * frameWidth : 0
            visible: view.showSearch
            radius: 28
            label: qsTr("Search")
            onTap: view.search(root)

            Rectangle {
                anchors.fill: parent
                radius: search.clipRadius
                color: Theme.wash

                Row {
                    id: searchRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    width: parent.width - 32
                    spacing: 10

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 22
                        color: Theme.muted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32
                        text: qsTr("Search movies, series, channels")
                        textFormat: Text.PlainText
                        color: Theme.muted
                        font.pixelSize: Theme.body
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }

        ChipRow {
            id: chips
            objectName: "chips"
            anchors.top: search.visible ? search.bottom : parent.top
            width: parent.width
            height: implicitHeight + 16
            topMargin: 8
            bottomMargin: 8
            leftMargin: 12
            rightMargin: 12
            labels: view.chips
            selected: view.current
            onSelect: index => view.choose(index)
        }

        GridView {
            id: tiles
            objectName: "tileGrid"
            anchors.top: chips.bottom
            anchors.bottom: parent.bottom
            // Clear of the floating resume bar.
            anchors.bottomMargin: view.showResume ? 64 : 0
            width: parent.width
            clip: true
            // The insets are margins inside the clip, so that a focused tile of the first or
            // last column grows and rings in full.
            leftMargin: root.inset
            rightMargin: root.inset - view.columnGap
            topMargin: 10
            bottomMargin: 12
            // Whole pixels: a cell a hair too wide would leave a column out.
            cellWidth: Math.floor(root.geometry.tileWidth + view.columnGap)
            cellHeight: root.geometry.tileHeight + view.rowGap
            cacheBuffer: 600
            reuseItems: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: view.items

            delegate: Item {
                id: cell

                required property int index
                required property var item

                width: tiles.cellWidth
                height: tiles.cellHeight

                MediaTile {
                    id: tile
                    objectName: "tile"
                    width: tiles.cellWidth - view.columnGap
                    height: root.geometry.tileHeight
                    item: cell.item
                    appState: root.appState
                    favorite: view.revision >= 0 && view.isFavorite(cell.index)
                    onFocusChange: focused => {
                        if (focused)
                            view.focusItem(cell.index);
                    }
                    onTap: view.open(cell.index)
                    onLongPress: view.menu(tile, cell.index)
                }
            }
        }
    }

    SpotlightResumeBar {
        id: bar
        objectName: "resumeBar"
        x: 12
        y: parent.height - height - 8
        width: parent.width - 24
        visible: view.showResume && !view.nothing
        model: view
    }
}
