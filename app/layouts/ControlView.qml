pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The channel-first browse body (behaviour in ControlViewModel): on wide screens the category
// column, the filter bar over the numbered channel rows or the poster grid, and the preview pane
// of the selected item; on narrow ones the filter bar, the category chips and compact rows.
// Rows and tiles are built as they scroll into view. It has no keys of its own: the arrows move
// the focus by direction and Back belongs to the shell.
FocusScope {
    id: root
    objectName: "controlView"

    // "live", "movie" or "series".
    property string kind
    // The catalog as shown.
    property var catalog
    property AppState appState: null
    property SettingsState settings: null
    readonly property ControlViewModel model: view
    readonly property ListView categoryList: categoryColumn
    readonly property ListView channelList: rows
    readonly property GridView posterGrid: tiles
    readonly property ChipRow chipRow: chips
    readonly property FilterBar filterBar: bar
    readonly property ControlPreviewPane pane: previewPane
    readonly property var geometry: view.posterScale > 0 ? view.geometry(tiles.width - 24)
                                                          : ({ columns: 1, tileWidth: 0, tileHeight: 0 })

    ControlViewModel {
        id: view
        navigator: Navigator
        app: root.appState
        settings: root.settings
        kind: root.kind
        catalog: root.catalog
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

    ListView {
        id: categoryColumn
        objectName: "categoryColumn"
        width: 210
        height: parent.height
        visible: view.wide && !view.nothing
        clip: true
        topMargin: 8
        bottomMargin: 8
        leftMargin: 8
        rightMargin: 8
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: view.categories

        delegate: ControlCategoryRow {
            required property int index
            required property var modelData

            width: categoryColumn.width - 16
            label: modelData.label
            count: modelData.count
            selected: index === view.chosen
            onTap: view.pick(index)
        }
    }

    Rectangle {
        objectName: "categoryLine"
        x: categoryColumn.width - 1
        width: 1
        height: parent.height
        visible: categoryColumn.visible
        color: Theme.line
    }

    Item {
        id: middle
        objectName: "middle"
        x: view.wide ? categoryColumn.width : 0
        width: parent.width - x - (view.wide ? previewColumn.width : 0)
        height: parent.height
        visible: !view.nothing

        FilterBar {
            id: bar
            objectName: "filterBar"
            width: parent.width
            appState: root.appState
            list: view.filterList
            noun: view.live ? "" : view.noun
            count: view.count
        }

        ChipRow {
            id: chips
            objectName: "chips"
            anchors.top: bar.bottom
            width: parent.width
            height: view.wide ? 0 : implicitHeight + 16
            visible: !view.wide
            topMargin: 8
            bottomMargin: 8
            leftMargin: 12
            rightMargin: 12
            labels: view.chips
            selected: view.chosen
            onSelect: index => view.pick(index)
        }

        Item {
            id: body
            anchors.top: chips.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Text {
                objectName: "noMatchText"
                anchors.fill: parent
                anchors.margins: 24
                visible: view.noMatch
                text: view.noMatchText
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.heading
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            ListView {
                id: rows
                objectName: "channelRows"
                anchors.fill: parent
                visible: view.live && !view.noMatch
                clip: true
                topMargin: 6
                bottomMargin: 6
                leftMargin: 8
                rightMargin: 8
                cacheBuffer: 400
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: view.live ? view.items : null

                delegate: ControlChannelRow {
                    id: row

                    required property int index
                    required property var item

                    width: rows.width - 16
                    number: index + 1
                    channel: item
                    compact: !view.wide
                    favorite: view.revision >= 0 && view.isFavorite(index)
                    guide: view.guideRevision >= 0 ? view.rowGuide(index, row) : ({})
                    onFocusChange: focused => {
                        if (focused)
                            view.focusItem(index);
                    }
                    onTap: view.open(index)
                    onLongPress: view.hold(row, index)
                }
            }

            GridView {
                id: tiles
                objectName: "posterGrid"
                anchors.fill: parent
                visible: !view.live && !view.noMatch
                clip: true
                leftMargin: 12
                topMargin: 12
                bottomMargin: 12
                cellWidth: root.geometry.tileWidth + 12
                cellHeight: root.geometry.tileHeight + 12
                cacheBuffer: 600
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: view.live ? null : view.items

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
                        favorite: view.revision >= 0 && view.isFavorite(cell.index)
                        onFocusChange: focused => {
                            if (focused)
                                view.focusItem(cell.index);
                        }
                        onTap: view.open(cell.index)
                        onLongPress: view.hold(tile, cell.index)
                    }
                }
            }
        }
    }

    Item {
        id: previewColumn
        objectName: "previewColumn"
        x: parent.width - width
        width: 340
        height: parent.height
        visible: view.wide && !view.nothing

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.line
        }

        ControlPreviewPane {
            id: previewPane
            objectName: "previewPane"
            anchors.fill: parent
            anchors.leftMargin: 1
            model: view
            active: previewColumn.visible
        }
    }
}
