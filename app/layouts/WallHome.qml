pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The wall layout's Home tab (behaviour in WallHomeModel): the kind chips and the zoom button,
// the film or series filter bar, and one poster wall built only as far as it is seen, with the
// pane of the title shown beside it (wide) or under it (narrow). It has no keys of its own: the
// arrows move the focus by direction and Back belongs to the shell.
FocusScope {
    id: root
    objectName: "wallHome"

    property AppState appState: null
    property SettingsState settings: null
    readonly property WallHomeModel model: wall
    readonly property GridView grid: tiles
    readonly property ListView kindRow: kinds
    readonly property FocusSurface zoomButton: zoom
    readonly property FilterBar filterBar: bar
    readonly property WallDetails details: pane
    // Read through maxTile, so that a new zoom, kind or poster size lays the wall out again.
    readonly property var geometry: wall.maxTile > 0 ? wall.geometry(tiles.width - 24)
                                                     : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    WallHomeModel {
        id: wall
        navigator: Navigator
        app: root.appState
        settings: root.settings
        width: root.Window.width > 0 ? root.Window.width : root.width
        tv: TvScope.tv
    }

    Item {
        id: top
        objectName: "topRow"
        x: 12
        y: 8
        width: parent.width - 24
        height: 48

        ListView {
            id: kinds
            objectName: "kinds"
            width: parent.width - zoom.width - 8
            height: parent.height
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: wall.chips

            delegate: FocusSurface {
                id: chip

                required property int index
                required property string modelData
                readonly property bool chosen: index === wall.chosen

                y: (kinds.height - height) / 2
                width: chipText.implicitWidth + 32 + 2 * frameWidth
                height: chipText.implicitHeight + 16 + 2 * frameWidth
                radius: 20
                label: modelData
                onTap: wall.choose(index)

                Rectangle {
                    objectName: "fill"
                    anchors.fill: parent
                    radius: chip.clipRadius
                    color: chip.chosen ? Theme.accent : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

                    Text {
                        id: chipText
                        objectName: "text"
                        anchors.centerIn: parent
                        text: chip.modelData
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.body
                        font.weight: 800
                        color: chip.chosen ? Theme.onAccent : Theme.text
                    }
                }
            }
        }

        FocusSurface {
            id: zoom
            objectName: "zoomButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40 + 2 * frameWidth
            height: width
            radius: width / 2
            label: wall.zoomTip
            onTap: wall.cycleZoom()

            Icon {
                anchors.centerIn: parent
                name: wall.zoomIcon
                size: 24
                color: Theme.accent
            }

            T.ToolTip {
                visible: zoom.hovered || (zoom.focused && TvScope.tv)
                delay: 600
                text: zoom.label
                contentItem: Text {
                    text: zoom.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.label
                    color: Theme.text
                }
                background: Rectangle {
                    radius: 6
                    color: Theme.surfaceHi
                }
            }
        }
    }

    VodFilterBar {
        id: bar
        objectName: "filterBar"
        anchors.top: top.bottom
        width: parent.width
        height: wall.live ? 0 : implicitHeight
        visible: !wall.live
        appState: root.appState
        list: wall.live ? "movie" : wall.filterList
        noun: wall.live ? "movies" : wall.noun
        count: wall.count
    }

    Item {
        id: body
        objectName: "body"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Text {
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: wall.empty
            text: wall.emptyText
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.heading
        }

        GridView {
            id: tiles
            objectName: "wallGrid"
            width: wall.wide ? parent.width - pane.width : parent.width
            height: wall.wide ? parent.height : parent.height - pane.height
            visible: !wall.empty
            clip: true
            // The insets are margins inside the clip, so that a focused tile of the first or last
            // column grows and rings in full.
            leftMargin: 12
            rightMargin: 12 - wall.spacing
            topMargin: 12
            bottomMargin: 12
            // Whole pixels: a cell a hair too wide would leave a column out.
            cellWidth: Math.floor(root.geometry.tileWidth + wall.spacing)
            cellHeight: root.geometry.tileHeight + wall.spacing
            cacheBuffer: 600
            reuseItems: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: wall.items

            delegate: Item {
                id: cell

                required property int index
                required property var item

                width: tiles.cellWidth
                height: tiles.cellHeight

                MediaTile {
                    id: tile
                    objectName: "tile"
                    width: tiles.cellWidth - wall.spacing
                    height: root.geometry.tileHeight
                    item: cell.item
                    appState: root.appState
                    favorite: wall.revision >= 0 && wall.isFavorite(cell.index)
                    offline: wall.revision >= 0 && wall.isOffline(cell.index)
                    onFocusChange: focused => {
                        if (focused)
                            wall.focusItem(cell.index);
                    }
                    onTap: wall.tap(cell.index)
                    onLongPress: wall.hold()
                }
            }
        }

        WallDetails {
            id: pane
            objectName: "wallDetails"
            x: wall.wide ? parent.width - width : 0
            y: wall.wide ? 0 : parent.height - height
            width: wall.wide ? 320 : parent.width
            height: wall.wide ? parent.height : implicitHeight
            visible: !wall.empty
            model: wall
        }
    }
}
