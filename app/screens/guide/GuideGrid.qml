pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The programme grid: a ruler over one row per channel, every row's cells placed by the one
// sideways offset the ruler owns (GuideGridModel works out what goes where). Arrow keys move
// between name cells and cells through the window's spatial focus; a focused cell scrolls in.
Item {
    id: root
    objectName: "guideGrid"

    required property AppState app
    required property SettingsState settings
    // The live items to show, in order; also the play queue.
    property var channels: []
    // (channel, programme) when a cell gains focus; may be null.
    property var focusOp: null
    // (channel, programme or null) -> bool, for a name or an on-now cell; false opens the channel.
    property var pick: null

    readonly property GuideGridModel model: GuideGridModel {
        navigator: Navigator
        app: root.app
        settings: root.settings
        channels: root.channels
    }
    readonly property alias offset: ruler.contentX
    readonly property alias rows: list
    readonly property real visibleWidth: ruler.width
    readonly property real maxOffset: Math.max(0, ruler.contentWidth - ruler.width)

    // Brings a cell (window pixels, before the offset) into view, in 150 ms.
    function reveal(left: real, width: real) {
        if (ruler.width <= 0)
            return
        const target = root.model.revealTarget(left, width, ruler.contentX, ruler.width)
        if (target < 0)
            return
        slide.stop()
        slide.to = target
        slide.start()
    }

    NumberAnimation {
        id: slide
        target: ruler
        property: "contentX"
        duration: 150
        easing.type: Easing.OutCubic
    }

    Flickable {
        id: ruler
        objectName: "ruler"
        x: 140
        width: parent.width - 140
        height: 32
        contentWidth: root.model.windowWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: false
        clip: true

        Repeater {
            model: root.model.rulerLabels
            Text {
                required property int index
                required property string modelData
                x: index * 120 + 6
                y: 8
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: Theme.caption
                color: Theme.muted
            }
        }
    }

    ListView {
        id: list
        objectName: "guideRows"
        y: 32
        width: parent.width
        height: parent.height - 32
        model: root.model
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Arrow keys belong to the window's spatial focus, which scrolls the list itself.
        keyNavigationEnabled: false

        delegate: Item {
            id: row
            required property int index
            required property string name
            width: list.width
            height: 60

            FocusSurface {
                objectName: "nameCell"
                width: 140
                height: 60
                radius: 8
                label: row.name
                onTap: root.model.press(this, row.index, -1, root.pick)

                Text {
                    x: 8
                    width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.label
                    font.weight: Font.DemiBold
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: Theme.text
                }
            }

            Item {
                id: area
                objectName: "programmeArea"
                // Cells cut away sideways still take the focus: the grid scrolls them in.
                property bool revealsOffside: true
                readonly property var cells: root.model.cells(row.index, root.model.revision)
                x: 140
                width: row.width - 140
                height: 60
                clip: true

                Text {
                    visible: area.cells.length === 0
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("No guide data")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.label
                    color: Theme.muted
                }

                Repeater {
                    model: area.cells
                    FocusCard {
                        id: cell
                        required property var modelData
                        objectName: "cell"
                        x: modelData.left - ruler.contentX
                        y: 4
                        width: modelData.width
                        height: 52
                        radius: 8
                        label: modelData.title
                        onTap: root.model.press(cell, row.index, modelData.index, root.pick)
                        onLongPress: root.model.longPress(cell, row.index, modelData.index)
                        onFocusChange: focused => {
                            if (!focused)
                                return
                            root.reveal(cell.modelData.left, cell.modelData.width)
                            root.model.focused(row.index, cell.modelData.index, root.focusOp)
                        }

                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            color: cell.modelData.onNow ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
                                                        : Theme.surfaceHi
                        }
                        Column {
                            x: 8
                            width: parent.width - 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "cellTitle"
                                width: parent.width
                                text: cell.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.caption
                                font.weight: Font.DemiBold
                                color: Theme.text
                            }
                            Text {
                                objectName: "cellTimes"
                                width: parent.width
                                text: cell.modelData.times
                                textFormat: Text.PlainText
                                clip: true
                                font.pixelSize: Theme.caption
                                color: Theme.muted
                            }
                        }
                    }
                }

                // Dragging sideways moves every row and the ruler at once.
                DragHandler {
                    id: drag
                    target: null
                    yAxis.enabled: false
                    property real from: 0
                    onActiveChanged: from = ruler.contentX
                    onTranslationChanged: {
                        if (!active || ruler.width <= 0)
                            return
                        slide.stop()
                        ruler.contentX = Math.max(0, Math.min(root.maxOffset, from - translation.x))
                    }
                }
            }
        }
    }
}
