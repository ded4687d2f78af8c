pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The Search tab (behaviour in SearchModel): the search field with the voice, Discover and Clear
// buttons, the kind chips, the filter button and its panel, then the recent searches or the
// results in sections of tiles, built row by row as they scroll into view.
FocusScope {
    id: root
    objectName: "searchScreen"

    // The state objects of the shell; typed loosely, as their type names are singletons in QML.
    required property AppState appState
    required property SettingsState settings
    readonly property SearchModel model: search
    readonly property TvTextField field: field
    readonly property ListView resultList: results

    SearchModel {
        id: search
        navigator: Navigator
        app: root.appState
        settings: root.settings
    }

    // Whenever the tab is shown the field takes the focus, so typing goes to it at once.
    onVisibleChanged: if (visible) field.forceActiveFocus()
    Component.onCompleted: if (visible) field.forceActiveFocus()

    Column {
        id: head
        x: 16
        y: 12
        width: root.width - 32
        spacing: 4

        Item {
            width: head.width
            height: field.height

            TvTextField {
                id: field
                objectName: "searchField"
                width: parent.width
                height: TvScope.tv ? 52 : 46
                text: search.query
                boxRadius: 24
                startInset: 14 + 20 + 10
                endInset: buttons.width + 16
                font: Qt.font({ pixelSize: TvScope.tv ? Theme.heading : Theme.body })
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onChanged: text => search.setQuery(text)
                onSubmitted: text => search.submit(text)

                Icon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                    color: Theme.muted
                }

                Text {
                    objectName: "hint"
                    anchors.verticalCenter: parent.verticalCenter
                    x: field.startInset
                    width: field.width - field.startInset - field.endInset
                    visible: field.text === ""
                    text: qsTr("Search channels, movies, series")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: field.font.pixelSize
                    color: Theme.muted
                }
            }

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                VoiceButton {
                    objectName: "voiceButton"
                    // The field follows the query; a new text puts the caret at its end.
                    onText: words => search.spoken(words)
                }
                SearchFieldButton {
                    objectName: "discoverButton"
                    icon: "explore"
                    label: qsTr("Discover")
                    onTap: search.openDiscover()
                }
                SearchFieldButton {
                    objectName: "clearButton"
                    visible: search.query !== ""
                    icon: "close"
                    label: qsTr("Clear")
                    onTap: search.setQuery("")
                }
            }
        }

        ChipRow {
            id: kinds
            objectName: "kindChips"
            width: head.width
            labels: search.kindLabels
            selected: search.kind
            onSelect: index => search.chooseKind(index)
        }

        FocusSurface {
            id: filterButton
            objectName: "filterButton"
            width: filterRow.implicitWidth + 28 + 2 * frameWidth
            height: 40 + 2 * frameWidth
            radius: 20
            label: search.filterLabel
            onTap: search.toggleFilters()

            Row {
                id: filterRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: search.filtersOpen ? "expand_less" : "tune"
                    size: 18
                    color: Theme.accent
                }
                Text {
                    objectName: "filterLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: search.filterLabel
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.body
                    font.weight: 600
                    color: Theme.accent
                }
            }
        }

        SearchFilterPanel {
            objectName: "filterPanel"
            width: head.width
            visible: search.filtersOpen
            search: search
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom

        SearchRecent {
            objectName: "recent"
            anchors.fill: parent
            visible: search.showRecent
            searches: search.searches
            onPick: text => search.pickRecent(text)
            onClear: search.clearRecent()
        }

        Text {
            objectName: "noMatchText"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: search.noMatch
            text: search.noMatchText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.muted
            font.pixelSize: Theme.heading
        }

        ListView {
            id: results
            objectName: "results"
            // The rows keep the 16-pixel inset inside the clip, so that a focused tile of the first
            // or last column grows and rings in full.
            readonly property int inset: 16

            anchors.fill: parent
            visible: !search.showRecent && !search.noMatch
            clip: true
            keyNavigationEnabled: false
            cacheBuffer: 600
            // Scrolls even when short.
            boundsBehavior: Flickable.DragOverBounds
            model: search.rowsRevision >= 0 && visible ? search.rows(width - 2 * inset) : []
            bottomMargin: 24

            delegate: Item {
                id: row

                required property var modelData
                readonly property bool isHeader: modelData.header !== undefined

                width: results.width
                height: isHeader ? 44 : modelData.tileHeight + 12
                // Over the glow of a focused tile in the row below.
                z: isHeader ? 1 : 0

                Text {
                    objectName: "sectionHeader"
                    x: results.inset
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    visible: row.isHeader
                    text: row.isHeader ? row.modelData.header : ""
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.heading
                    font.weight: 800
                }

                Repeater {
                    model: row.isHeader ? 0 : row.modelData.count
                    MediaTile {
                        id: tile
                        required property int index
                        readonly property int position: row.modelData.start + index
                        objectName: "tile"
                        x: results.inset + index * (row.modelData.tileWidth + 12)
                        width: row.modelData.tileWidth
                        height: row.modelData.tileHeight
                        item: search.itemAt(row.modelData.section, position)
                        appState: root.appState
                        favorite: search.revision >= 0 && search.isFavorite(row.modelData.section, position)
                        offline: search.revision >= 0 && search.isOffline(row.modelData.section, position)
                        onTap: search.open(row.modelData.section, position)
                        onLongPress: search.menu(tile, row.modelData.section, position)
                    }
                }
            }
        }
    }
}
