pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A screen of every control, on the TV canvas as the application root lays it out: a 3×3 grid
// of surfaces, a chip row, a text field, a slider, buttons, a 500-row list and a sheet.
Item {
    id: scene

    property bool tv: false
    readonly property alias canvas: canvas
    readonly property alias tiles: tiles
    readonly property alias chips: chips
    readonly property alias field: field
    readonly property alias slider: slider
    readonly property alias openButton: openButton
    readonly property alias countButton: countButton
    readonly property alias list: list
    readonly property alias sheet: sheet
    readonly property alias sheetFirst: sheetFirst
    readonly property alias notices: notices
    property var taps: []
    property int buttonClicks: 0

    function tile(index) {
        return tiles.itemAt(index)
    }

    function row(index) {
        const rows = list.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].objectName === "row" + index)
                return rows[i]
        }
        return null
    }

    function tapped(name) {
        taps = taps.concat([name])
    }

    width: 1280
    height: 720

    TvCanvas {
        id: canvas
        anchors.fill: parent
        active: scene.tv
        canvasWidth: 1280

        Rectangle {
            anchors.fill: parent
            color: Theme.bg
        }

        Grid {
            x: 40
            y: 40
            columns: 3
            spacing: 12

            Repeater {
                id: tiles
                model: 9

                delegate: FocusSurface {
                    id: tile

                    required property int index

                    objectName: "tile" + index
                    width: 160
                    height: 90
                    radius: 12
                    label: "Tile " + index
                    onTap: scene.tapped(objectName)

                    Rectangle {
                        anchors.fill: parent
                        radius: tile.clipRadius
                        color: tile.focused ? Theme.surfaceHi : Theme.surface

                        Text {
                            anchors.centerIn: parent
                            text: tile.label
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: 18
                        }
                    }
                }
            }
        }

        ChipRow {
            id: chips
            x: 40
            y: 360
            width: 504
            labels: ["All", "News", "Sports", "Films", "Kids", "Music", "Travel"]
            selected: 1
            onSelect: index => chips.selected = index
        }

        Eyebrow {
            x: 40
            y: 440
            text: "Continue watching"
        }

        TvTextField {
            id: field
            objectName: "field"
            x: 600
            y: 40
            width: 320
            label: "Search"
            text: "Nature documentaries"
        }

        TvSlider {
            id: slider
            objectName: "slider"
            x: 600
            y: 120
            width: 320
            from: 0
            to: 100
            value: 40
        }

        Row {
            x: 600
            y: 180
            spacing: 16

            ThemeButton {
                id: openButton
                objectName: "openButton"
                text: "Open sheet"
                icon.name: "tune_outlined"
                onClicked: sheet.open()
            }
            ThemeButton {
                id: countButton
                objectName: "countButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Count"
                kind: ThemeButton.Kind.Tonal
                onClicked: scene.buttonClicks += 1
            }
        }

        ListView {
            id: list
            objectName: "list"
            x: 960
            y: 40
            width: 280
            height: 640
            clip: true
            spacing: 4
            keyNavigationEnabled: false
            model: 500

            delegate: FocusSurface {
                id: row

                required property int index

                objectName: "row" + index
                width: ListView.view.width
                height: 48
                radius: 8
                onTap: scene.tapped(objectName)

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    text: "Channel " + (row.index + 1)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 16
                }
            }
        }

        SheetFrame {
            id: sheet
            objectName: "sheet"
            maxWidth: 560

            Column {
                spacing: 8

                Eyebrow {
                    text: "Sort by"
                }
                FocusSurface {
                    id: sheetFirst
                    objectName: "sheetFirst"
                    width: 520
                    height: 52
                    radius: 10
                    autofocus: true
                    onTap: scene.tapped(objectName)

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        text: "Name"
                        color: Theme.text
                        font.pixelSize: 16
                    }
                }
                FocusSurface {
                    objectName: "sheetSecond"
                    width: 520
                    height: 52
                    radius: 10
                    onTap: scene.tapped(objectName)

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        text: "Number"
                        color: Theme.text
                        font.pixelSize: 16
                    }
                }
                ThemeButton {
                    objectName: "sheetClose"
                    text: "Done"
                    onClicked: sheet.close()
                }
            }
        }

        PopupLayer {
            anchors.fill: parent
        }

        NoticeLayer {
            id: notices
            anchors.fill: parent
        }
    }
}
