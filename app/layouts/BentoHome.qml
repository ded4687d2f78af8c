pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The bento home: six flat coloured tiles meeting at 2-pixel seams. Wide, the board fills the tab
// without scrolling; narrow, the tiles stack in a scrolling column. Behaviour in BentoHomeModel.
Flickable {
    id: root
    objectName: "bentoHome"

    property HomeModel home
    readonly property BentoHomeModel model: bento
    readonly property bool wide: bento.wide
    readonly property color ink: bento.ink

    // Wide: an upper part (7) of three columns (6 : 4 : 3) over the guide (3).
    readonly property real boardW: width - 4
    readonly property real upperH: wide ? (height - 6) * 0.7 : 0
    readonly property real colW: boardW - 4
    readonly property real col1: colW * 6 / 13
    readonly property real col2: colW * 4 / 13
    readonly property real col3: colW * 3 / 13
    readonly property real stackH: upperH - 2

    contentWidth: width
    contentHeight: wide ? height : 2 + 230 + 2 + 160 + 2 + 190 + 2 + 150 + 2 + 72 + 2
    interactive: !wide
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    BentoHomeModel {
        id: bento
        app: root.home ? root.home.app : null
        settings: root.home ? root.home.settings : null
        navigator: Navigator
        width: root.width
        tv: TvScope.tv
    }

    // The colour fills the whole cell, so tiles meet at the 2-pixel seams; the surface over it
    // draws the focus ring inside the cell. Its name is the tile's name with "Tile".
    component Tile: Rectangle {
        id: tile

        property string name
        property alias label: surface.label
        property alias autofocus: surface.autofocus
        property alias fill: tile.color
        readonly property FocusSurface surface: surface
        default property alias body: inset.data

        FocusSurface {
            id: surface
            objectName: tile.name + "Tile"
            anchors.fill: parent
            radius: 0
            onTap: bento.activate(tile.name, surface)
        }
        Item {
            id: inset
            anchors.fill: parent
            anchors.margins: 18
        }
    }

    component Label: Row {
        id: label

        property string text
        property bool dot: false

        spacing: 8
        width: parent ? parent.width : implicitWidth

        Rectangle {
            visible: label.dot
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: bento.liveDot
        }
        Text {
            width: label.width - (label.dot ? 18 : 0)
            text: label.text
            textFormat: Text.PlainText
            font.capitalization: Font.AllUppercase
            font.pixelSize: Theme.body
            font.weight: 800
            font.letterSpacing: 1.4
            elide: Text.ElideRight
            color: root.ink
        }
    }

    Tile {
        id: continueTile
        name: "continue"
        label: qsTr("Continue")
        fill: Theme.accent
        autofocus: TvScope.tv
        x: 2
        y: 2
        width: root.wide ? root.col1 : root.boardW
        height: root.wide ? root.upperH : 230

        Label {
            text: bento.continueLabel
        }
        Text {
            objectName: "continueEmpty"
            visible: !bento.hasContinue
            anchors.bottom: parent.bottom
            width: parent.width
            text: qsTr("Nothing to continue yet.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.display
            font.weight: 800
            color: root.ink
        }
        Column {
            visible: bento.hasContinue
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8

            Text {
                objectName: "continueName"
                width: parent.width
                text: bento.continueName
                textFormat: Text.PlainText
                font.pixelSize: root.wide ? Theme.display * 1.86 : Theme.display * 1.21
                font.weight: 800
                font.letterSpacing: -1.0
                lineHeight: 0.98
                maximumLineCount: 3
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: root.ink
            }
            Row {
                width: parent.width

                Text {
                    objectName: "continueLine"
                    width: parent.width - 52
                    anchors.verticalCenter: parent.verticalCenter
                    text: bento.continueLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.heading * 1.125
                    font.weight: 600
                    color: root.ink
                }
                Rectangle {
                    width: 52
                    height: 52
                    color: root.ink

                    Icon {
                        anchors.centerIn: parent
                        name: "play_arrow"
                        size: 30
                        color: Theme.overMedia
                    }
                }
            }
        }
    }

    Tile {
        id: liveTile
        name: "live"
        label: qsTr("Live now")
        fill: Theme.accent2
        x: root.wide ? 2 + root.col1 + 2 : 2
        y: root.wide ? 2 : 2 + 230 + 2
        width: root.wide ? root.col2 : root.boardW
        height: root.wide ? root.stackH * 3 / 5 : 160

        NowNext {
            id: liveGuide
            app: bento.app
            channel: bento.liveChannel
            shown: liveTile.visible && bento.liveChannel !== undefined
        }
        Connections {
            target: bento
            function onChanged() { liveGuide.rebuild() }
        }

        Label {
            text: qsTr("Live now")
            dot: true
        }
        Text {
            visible: bento.liveChannel === undefined
            anchors.bottom: parent.bottom
            width: parent.width
            text: qsTr("No live channels")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.title * 1.09
            font.weight: 800
            color: root.ink
        }
        Column {
            visible: bento.liveChannel !== undefined
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8

            Row {
                width: parent.width
                spacing: 14

                Text {
                    id: number
                    objectName: "liveNumber"
                    text: bento.liveNumber.toString()
                    textFormat: Text.PlainText
                    font.pixelSize: root.wide ? Theme.display * 2.07 : Theme.display * 1.64
                    font.weight: 800
                    font.letterSpacing: -2.0
                    lineHeight: 0.9
                    color: root.ink
                }
                Column {
                    anchors.verticalCenter: number.verticalCenter
                    width: parent.width - number.width - 14

                    Text {
                        objectName: "liveName"
                        width: parent.width
                        text: bento.liveName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.title
                        font.weight: 800
                        color: root.ink
                    }
                    Text {
                        objectName: "liveNow"
                        width: parent.width
                        text: liveGuide.hasCurrent ? liveGuide.currentTitle : qsTr("Live")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.heading
                        font.weight: 500
                        color: root.ink
                    }
                }
            }
            Text {
                objectName: "liveNext"
                visible: liveGuide.hasNext
                width: parent.width
                text: liveGuide.hasNext ? bento.nextLine(liveGuide.nextStart, liveGuide.nextTitle) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.body * 1.07
                font.weight: 600
                color: root.ink
            }
        }
    }

    Tile {
        id: searchTile
        name: "search"
        label: qsTr("Search")
        fill: bento.searchColor
        x: root.wide ? liveTile.x : 2
        y: root.wide ? 2 + liveTile.height + 2 : guideTile.y + 150 + 2
        width: root.wide ? root.col2 : root.boardW
        height: root.wide ? root.stackH * 2 / 5 : 72

        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 12

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 28
                color: root.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                text: qsTr("Search channels, movies, series")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.heading * 1.125
                font.weight: 600
                color: root.ink
            }
        }
    }

    Tile {
        id: libraryTile
        name: "library"
        label: qsTr("In your library")
        fill: bento.libraryColor
        x: root.wide ? liveTile.x + root.col2 + 2 : 2
        y: root.wide ? 2 : liveTile.y + 160 + 2
        width: root.wide ? root.col3 : (root.boardW - 2) / 2
        height: root.wide ? root.stackH * 3 / 5 : 190

        Label {
            text: qsTr("Library")
        }
        Column {
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 6

            Repeater {
                model: bento.library

                Row {
                    id: line

                    required property var modelData

                    spacing: 8
                    scale: Math.min(1, libraryTile.width > 36 ? (libraryTile.width - 36) / Math.max(1, implicitWidth) : 1)
                    transformOrigin: Item.Left

                    Text {
                        id: count
                        text: line.modelData.count
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.display
                        font.weight: 800
                        lineHeight: 1.0
                        color: root.ink
                    }
                    Text {
                        anchors.baseline: count.baseline
                        text: line.modelData.noun
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.heading
                        font.weight: 600
                        color: root.ink
                    }
                }
            }
        }
    }

    Tile {
        id: listTile
        name: "myList"
        label: qsTr("My list")
        fill: bento.listColor
        x: root.wide ? libraryTile.x : 2 + libraryTile.width + 2
        y: root.wide ? 2 + libraryTile.height + 2 : libraryTile.y
        width: libraryTile.width
        height: root.wide ? root.stackH * 2 / 5 : 190

        Label {
            text: qsTr("My list")
        }
        Column {
            anchors.bottom: parent.bottom
            width: parent.width

            Text {
                text: bento.listCount.toString()
                textFormat: Text.PlainText
                font.pixelSize: Theme.display * 1.43
                font.weight: 800
                lineHeight: 1.0
                color: root.ink
            }
            Text {
                width: parent.width
                text: bento.listLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.body * 1.07
                font.weight: 500
                color: root.ink
            }
        }
    }

    Tile {
        id: guideTile
        name: "guide"
        label: qsTr("On now, open the guide")
        fill: bento.guideColor
        x: 2
        y: root.wide ? 2 + root.upperH + 2 : libraryTile.y + 190 + 2
        width: root.boardW
        height: root.wide ? (root.height - 6) * 0.3 : 150

        Label {
            text: qsTr("On now")
        }
        Text {
            visible: bento.strip.length === 0
            anchors.bottom: parent.bottom
            text: qsTr("No guide yet")
            textFormat: Text.PlainText
            font.pixelSize: Theme.title * 0.91
            font.weight: 700
            color: root.ink
        }
        Row {
            id: strip
            objectName: "guideStrip"
            anchors.bottom: parent.bottom
            width: parent.width

            // By count, so a rebuild keeps the places and each asks for its channel's guide once.
            Repeater {
                model: bento.strip.length

                Item {
                    id: place

                    required property int index
                    readonly property var entry: bento.strip[index]

                    width: strip.width / Math.max(1, bento.strip.length)
                    height: column.implicitHeight

                    NowNext {
                        id: guide
                        app: bento.app
                        channel: place.entry ? place.entry.channel : undefined
                        shown: place.visible
                    }
                    Connections {
                        target: bento
                        function onChanged() { guide.rebuild() }
                    }
                    Column {
                        id: column
                        width: parent.width - 12

                        Text {
                            width: parent.width
                            text: place.entry ? place.entry.name : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.heading * 1.06
                            font.weight: 800
                            color: root.ink
                        }
                        Text {
                            width: parent.width
                            text: guide.hasCurrent ? guide.currentTitle : qsTr("Live")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.body * 1.07
                            color: root.ink
                        }
                    }
                }
            }
        }
    }
}
