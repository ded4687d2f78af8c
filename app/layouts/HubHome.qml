pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Brintle

// The hub launcher: a greeting, a board of big tiles that lead to the other tabs, and one shelf.
// Behaviour in HubHomeModel.
Flickable {
    id: root
    objectName: "hubHome"

    property HomeModel home
    readonly property HubHomeModel model: hub
    readonly property bool wide: hub.wide
    readonly property bool tv: TvScope.tv
    readonly property var tiles: hub.tiles
    readonly property real inset: wide ? 20 : 16
    readonly property real boardW: width - 2 * inset

    contentWidth: width
    contentHeight: column.implicitHeight + 16
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    HubHomeModel {
        id: hub
        app: root.home ? root.home.app : null
        settings: root.home ? root.home.settings : null
        navigator: Navigator
        width: root.width
        tv: TvScope.tv
    }

    component HubTile: FocusSurface {
        id: tile

        property string name
        readonly property var entry: root.tiles[name]
        readonly property bool present: entry !== undefined
        readonly property string variant: present ? tile.entry.variant : "normal"
        readonly property bool small: !root.wide
        readonly property color white: Theme.overMedia
        readonly property color faded: Qt.rgba(white.r, white.g, white.b, 0.7)

        visible: present
        radius: 20
        label: present ? tile.entry.title : ""
        onTap: hub.activate(tile.name, tile)

        Item {
            id: face
            anchors.fill: parent
            scale: TvScope.tv && tile.focused ? 1.03 : 1

            Behavior on scale {
                NumberAnimation { duration: 100 }
            }

            Shape {
                anchors.fill: parent
                ShapePath {
                    readonly property real r: 17
                    strokeWidth: -1
                    fillGradient: LinearGradient {
                        x1: 0
                        y1: 0
                        x2: face.width
                        y2: face.height
                        GradientStop { position: 0; color: tile.present ? tile.entry.from : "transparent" }
                        GradientStop { position: 1; color: tile.present ? tile.entry.to : "transparent" }
                    }
                    startX: r
                    startY: 0
                    PathLine { x: face.width - 17; y: 0 }
                    PathArc { x: face.width; y: 17; radiusX: 17; radiusY: 17 }
                    PathLine { x: face.width; y: face.height - 17 }
                    PathArc { x: face.width - 17; y: face.height; radiusX: 17; radiusY: 17 }
                    PathLine { x: 17; y: face.height }
                    PathArc { x: 0; y: face.height - 17; radiusX: 17; radiusY: 17 }
                    PathLine { x: 0; y: 17 }
                    PathArc { x: 17; y: 0; radiusX: 17; radiusY: 17 }
                }
            }

            Item {
                id: pad
                anchors.fill: parent
                anchors.margins: tile.small ? 14 : 18

                // Compact: the icon over the title, centred, shrunk when short of room.
                Column {
                    visible: tile.variant === "compact"
                    anchors.centerIn: parent
                    spacing: 6
                    scale: Math.min(1, pad.height / Math.max(1, implicitHeight), pad.width / Math.max(1, implicitWidth))

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tile.present ? tile.entry.icon : ""
                        size: 34
                        color: tile.white
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tile.label
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.body * 1.07
                        font.weight: 700
                        color: tile.white
                    }
                }

                // Big: the icon at the top, the words at the bottom.
                Item {
                    visible: tile.variant === "big"
                    anchors.fill: parent

                    Icon {
                        name: tile.present ? tile.entry.icon : ""
                        size: tile.small ? 30 : 40
                        color: tile.white
                    }
                    Text {
                        id: bigTitle
                        anchors.bottom: bigSubtitle.top
                        width: parent.width
                        text: tile.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: tile.small ? Theme.title : Theme.display
                        font.weight: 800
                        color: tile.white
                    }
                    Text {
                        id: bigSubtitle
                        objectName: "subtitle"
                        anchors.bottom: pill.visible ? pill.top : parent.bottom
                        anchors.bottomMargin: pill.visible ? 8 : 0
                        width: parent.width
                        text: tile.present ? tile.entry.subtitle : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.body * 1.07
                        color: tile.faded
                    }
                    Rectangle {
                        id: pill
                        objectName: "onNowPill"
                        anchors.bottom: parent.bottom
                        visible: tile.present && tile.entry.onNow !== ""
                        width: Math.min(parent.width, onNowText.implicitWidth + 37)
                        height: onNowText.implicitHeight + 10
                        radius: 10
                        color: Qt.rgba(Theme.scrim.r, Theme.scrim.g, Theme.scrim.b, 0.26)

                        Rectangle {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 9
                            height: 9
                            radius: 4.5
                            color: hub.pillDot
                        }
                        Text {
                            id: onNowText
                            x: 27
                            anchors.verticalCenter: parent.verticalCenter
                            width: pill.width - 37
                            text: tile.present ? tile.entry.onNow : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.body
                            color: tile.white
                        }
                    }
                }

                // Normal: the icon beside the title and subtitle.
                Row {
                    visible: tile.variant === "normal"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: 12

                    Icon {
                        id: normalIcon
                        anchors.verticalCenter: parent.verticalCenter
                        name: tile.present ? tile.entry.icon : ""
                        size: tile.small ? 28 : 36
                        color: tile.white
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - normalIcon.width - 12

                        Text {
                            width: parent.width
                            text: tile.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: tile.small ? Theme.heading * 1.06 : Theme.title
                            font.weight: 800
                            color: tile.white
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: tile.present ? tile.entry.subtitle : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.body
                            color: tile.faded
                        }
                    }
                }
            }
        }
    }

    Column {
        id: column
        width: root.width

        Item {
            id: header
            width: parent.width
            height: (root.wide ? 8 : 16) + words.implicitHeight + 12

            Column {
                id: words
                x: 20
                y: root.wide ? 8 : 16
                width: parent.width - 40 - (clock.visible ? clock.width + 16 : 0)

                Text {
                    objectName: "greeting"
                    width: parent.width
                    text: hub.greeting
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: root.wide ? Theme.display * 1.21 : Theme.display * 0.93
                    font.weight: 800
                    font.letterSpacing: -0.5
                    color: Theme.text
                }
                Text {
                    width: parent.width
                    text: qsTr("Pick a place, or pick up where you left off.")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: root.wide ? Theme.heading * 1.06 : Theme.body
                    color: Theme.muted
                }
            }
            NavClock {
                id: clock
                objectName: "hubClock"
                visible: root.wide
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.bottom: words.bottom
                use24h: root.home && root.home.settings ? root.home.settings.use24h : true
            }
        }

        // Wide: one row of four columns (3 : 2 : 2 : 1); narrow: a column of rows.
        Item {
            id: board
            objectName: "hubBoard"
            x: root.inset
            width: root.boardW
            height: root.wide ? 250 : 176 + 10 + 110 + 10 + 96 + (hub.animeShown ? 10 + 84 : 0)

            readonly property real share: (width - 36) / 8
            readonly property int sideCount: (root.tiles.search !== undefined ? 1 : 0)
                                             + (root.tiles.anime !== undefined ? 1 : 0)
                                             + (root.tiles.settings !== undefined ? 1 : 0)
            readonly property real sideH: (height - 8 * Math.max(0, sideCount - 1)) / Math.max(1, sideCount)
            readonly property real halfW: (width - 10) / 2

            HubTile {
                id: liveTile
                objectName: "hubLive"
                name: "live"
                autofocus: TvScope.tv
                width: root.wide ? board.share * 3 : board.width
                height: root.wide ? board.height : 176
            }
            HubTile {
                objectName: "hubMovies"
                name: "movies"
                x: root.wide ? liveTile.width + 12 : 0
                y: root.wide ? 0 : 176 + 10
                width: root.wide ? board.share * 2 : board.halfW
                height: root.wide ? (board.height - 12) / 2 : 110
            }
            HubTile {
                objectName: "hubSeries"
                name: "series"
                x: root.wide ? liveTile.width + 12 : board.halfW + 10
                y: root.wide ? (board.height - 12) / 2 + 12 : 176 + 10
                width: root.wide ? board.share * 2 : board.halfW
                height: root.wide ? (board.height - 12) / 2 : 110
            }
            HubTile {
                objectName: "hubGuide"
                name: "guide"
                x: root.wide ? board.share * 5 + 24 : 0
                y: root.wide ? 0 : 176 + 10 + 110 + 10
                width: root.wide ? board.share * 2 : board.halfW
                height: root.wide ? (board.height - 12) / 2 : 96
            }
            HubTile {
                objectName: "hubFavorites"
                name: "favorites"
                x: root.wide ? board.share * 5 + 24 : board.halfW + 10
                y: root.wide ? (board.height - 12) / 2 + 12 : 176 + 10 + 110 + 10
                width: root.wide ? board.share * 2 : board.halfW
                height: root.wide ? (board.height - 12) / 2 : 96
            }
            HubTile {
                id: searchTile
                objectName: "hubSearch"
                name: "search"
                x: board.share * 7 + 36
                width: board.share
                height: board.sideH
            }
            HubTile {
                id: animeTile
                objectName: "hubAnime"
                name: "anime"
                x: root.wide ? board.share * 7 + 36 : 0
                y: root.wide ? (searchTile.visible ? board.sideH + 8 : 0) : 176 + 10 + 110 + 10 + 96 + 10
                width: root.wide ? board.share : board.width
                height: root.wide ? board.sideH : 84
            }
            HubTile {
                objectName: "hubSettings"
                name: "settings"
                x: board.share * 7 + 36
                y: (searchTile.visible ? board.sideH + 8 : 0) + (animeTile.visible ? board.sideH + 8 : 0)
                width: board.share
                height: board.sideH
            }
        }

        Item {
            width: 1
            height: root.wide ? 18 : 16
        }

        Shelf {
            objectName: "hubShelf"
            width: column.width
            height: implicitHeight
            title: hub.shelfTitle
            items: hub.shelfItems
            home: root.home
        }
    }
}
