pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Brintle

// The cable home: the current channel in a large picture with its number, name and the clock
// over scan lines; the banner of what is on now and next, with the neighbouring channels when
// wide; the category chips beside the picture (wide) or under it (narrow); the on-screen keys
// when wide. Behaviour in CableHomeModel.
FocusScope {
    id: root
    objectName: "cableHome"

    property HomeModel home
    readonly property CableHomeModel model: cable
    readonly property bool wide: cable.wide
    readonly property FocusSurface picture: pictureSurface
    readonly property NavClock clock: clockText

    // A line of the banner: the label, the programme, and a tail after it.
    component GuideLine: Row {
        id: line

        property string label
        property string text
        property string tail

        width: parent ? parent.width : 0
        spacing: 0

        Text {
            width: 62
            text: line.label
            textFormat: Text.PlainText
            color: Theme.accent2
            font.family: "monospace"
            font.pixelSize: 16
            font.letterSpacing: 1.6
        }
        Text {
            id: lineText
            objectName: "lineText"
            width: line.width - 62 - (tailText.visible ? tailText.implicitWidth : 0)
            text: line.text
            textFormat: Text.PlainText
            color: Theme.text
            font.family: "monospace"
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            id: tailText
            objectName: "tail"
            visible: line.tail !== ""
            leftPadding: 12
            y: lineText.baselineOffset - baselineOffset
            text: line.tail
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 14
        }
    }

    CableHomeModel {
        id: cable
        app: root.home ? root.home.app : null
        settings: root.home ? root.home.settings : null
        navigator: Navigator
        width: root.Window.width > 0 ? root.Window.width : root.width
        tv: TvScope.tv
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: !cable.hasLive
        text: qsTr("No live channels in this source.")
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.heading
    }

    Item {
        id: body
        anchors.fill: parent
        visible: cable.hasLive

        Item {
            id: top
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: root.wide ? banner.top : chipRow.top

            FocusSurface {
                id: pictureSurface
                objectName: "picture"
                width: parent.width - (root.wide ? chipColumn.width : 0)
                height: parent.height
                radius: root.wide ? 6 : 0
                autofocus: TvScope.tv
                label: cable.pictureLabel
                onTap: cable.openCurrent()
                // Up and down zap while the picture has the focus, repeats too.
                Keys.onPressed: event => {
                    event.accepted = cable.pictureKey(event.key);
                }

                LivePreview {
                    id: preview
                    objectName: "livePreview"
                    anchors.fill: parent
                    item: cable.channel
                    sound: false
                    fit: "cover"
                    delay: 600

                    Shape {
                        anchors.fill: parent

                        ShapePath {
                            strokeWidth: -1
                            fillGradient: RadialGradient {
                                centerX: preview.width * 0.675
                                centerY: preview.height * 0.4
                                centerRadius: Math.min(preview.width, preview.height)
                                focalX: centerX
                                focalY: centerY
                                GradientStop { position: 0; color: "#1F7C86" }
                                GradientStop { position: 0.45; color: "#0D3446" }
                                GradientStop { position: 1; color: "#05070A" }
                            }
                            PathLine { x: 0; y: 0 }
                            PathLine { x: preview.width; y: 0 }
                            PathLine { x: preview.width; y: preview.height }
                            PathLine { x: 0; y: preview.height }
                            PathLine { x: 0; y: 0 }
                        }
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#99000000" }
                        GradientStop { position: 0.35; color: "transparent" }
                        GradientStop { position: 0.65; color: "transparent" }
                        GradientStop { position: 1; color: "#99000000" }
                    }
                }

                Scanlines {
                    objectName: "scanlines"
                    anchors.fill: parent
                }

                Item {
                    id: overlay
                    anchors.fill: parent
                    anchors.leftMargin: root.wide ? 28 : 16
                    anchors.rightMargin: root.wide ? 28 : 16
                    anchors.topMargin: root.wide ? 20 : 14
                    anchors.bottomMargin: 12

                    // The number and the name side by side, the name under the number when
                    // there is no room; both sit on one bottom line.
                    Item {
                        id: group
                        readonly property bool wraps: numberText.implicitWidth + 18 + block.width > width
                        width: parent.width - clockText.implicitWidth - 16
                        height: wraps ? numberText.height + 4 + block.height
                                      : Math.max(numberText.height, block.height)

                        CableGlow {
                            target: numberText
                            strength: 0.6
                            blur: 24
                        }
                        Text {
                            id: numberText
                            objectName: "number"
                            y: group.wraps ? 0 : group.height - height
                            text: cable.number
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.family: "monospace"
                            font.pixelSize: root.wide ? 120 : 96
                            font.weight: 500
                            lineHeight: 0.9
                        }
                        Column {
                            id: block
                            x: group.wraps ? 0 : numberText.implicitWidth + 18
                            y: group.wraps ? numberText.height + 4 : group.height - height
                            width: Math.min(root.wide ? 360 : 220, group.width)
                            spacing: 4

                            Text {
                                objectName: "name"
                                width: parent.width
                                text: cable.name
                                textFormat: Text.PlainText
                                color: Theme.accent2
                                font.family: "monospace"
                                font.pixelSize: root.wide ? 24 : 18
                                font.weight: 700
                                font.letterSpacing: 1.4
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "watchLine"
                                width: parent.width
                                text: cable.watchLine
                                textFormat: Text.PlainText
                                color: Theme.muted
                                font.family: "monospace"
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                        }
                    }

                    CableGlow {
                        target: clockText
                        strength: 0.5
                        blur: 12
                    }
                    NavClock {
                        id: clockText
                        objectName: "clock"
                        anchors.right: parent.right
                        use24h: cable.use24h
                        clock: function() { return cable.clockNow(); }
                        color: Theme.accent
                        font.family: "monospace"
                        font.pixelSize: root.wide ? 34 : 22
                    }

                    Text {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        text: qsTr("▲ ▼  CHANNEL")
                        textFormat: Text.PlainText
                        color: Theme.muted
                        font.family: "monospace"
                        font.pixelSize: 14
                        font.letterSpacing: 1.6
                    }
                }

                // A fast drag zaps: upwards to the next channel, downwards back.
                DragHandler {
                    target: null
                    xAxis.enabled: false
                    onActiveChanged: {
                        if (!active)
                            cable.flingStep(centroid.velocity.y);
                    }
                }
            }

            ListView {
                id: chipColumn
                objectName: "chipColumn"
                x: parent.width - width
                width: 210
                height: parent.height
                visible: root.wide
                clip: true
                topMargin: 8
                bottomMargin: 8
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: cable.chips

                delegate: FocusSurface {
                    id: chip

                    required property int index
                    required property string modelData
                    readonly property bool chosen: index === cable.chosenChip

                    x: 12
                    width: chipColumn.width - 24
                    height: chipText.implicitHeight + 18 + 2 * frameWidth + 6
                    radius: 4
                    label: modelData
                    onTap: cable.choose(index)

                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: 3
                        anchors.bottomMargin: 3
                        border.width: 1
                        border.color: Theme.line
                        color: chip.chosen ? Theme.accent
                                           : Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.6)

                        Text {
                            id: chipText
                            anchors.fill: parent
                            anchors.leftMargin: 14
                            anchors.rightMargin: 14
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignRight
                            text: chip.modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: "monospace"
                            font.letterSpacing: 1.2
                            font.pixelSize: Theme.body
                            font.weight: chip.chosen ? 700 : 500
                            color: chip.chosen ? Theme.onAccent : Theme.accent
                        }
                    }
                }
            }
        }

        ChipRow {
            id: chipRow
            objectName: "chipRow"
            anchors.bottom: banner.top
            width: parent.width
            height: root.wide ? 0 : implicitHeight + 16
            visible: !root.wide
            topMargin: 8
            bottomMargin: 8
            leftMargin: 12
            rightMargin: 12
            labels: cable.chips
            selected: cable.chosenChip
            onSelect: index => cable.choose(index)
        }

        Rectangle {
            id: banner
            objectName: "banner"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottom: root.wide ? keys.top : parent.bottom
            anchors.bottomMargin: root.wide ? 10 : 8
            height: lines.implicitHeight + 28
            color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.85)
            border.width: 1.2
            border.color: Theme.line

            Column {
                id: lines
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6

                GuideLine {
                    objectName: "nowLine"
                    label: qsTr("NOW")
                    text: cable.nowText
                    tail: cable.nowTail
                }
                Rectangle {
                    objectName: "progressBar"
                    width: parent.width
                    height: 6
                    clip: true
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)

                    Rectangle {
                        width: parent.width * cable.progress
                        height: parent.height
                        color: Theme.accent
                    }
                }
                GuideLine {
                    objectName: "nextLine"
                    label: qsTr("NEXT")
                    text: cable.nextText
                }
                Item {
                    width: 1
                    height: 4
                    visible: root.wide
                }
                Row {
                    id: tileRow
                    objectName: "tiles"
                    visible: root.wide
                    width: parent.width

                    Repeater {
                        model: root.wide ? cable.tiles : []

                        delegate: Item {
                            id: slot

                            required property var modelData

                            width: tileRow.width / Math.max(1, cable.tiles.length)
                            height: tile.height

                            FocusSurface {
                                id: tile
                                objectName: "tile" + slot.modelData.position
                                width: slot.width - 6
                                height: tileBody.implicitHeight + 2 * frameWidth
                                radius: 3
                                label: slot.modelData.label
                                onTap: cable.select(slot.modelData.position)

                                Rectangle {
                                    id: tileBody
                                    anchors.fill: parent
                                    implicitHeight: tileName.implicitHeight + 12
                                    radius: 2
                                    border.width: 1
                                    border.color: Theme.line
                                    color: slot.modelData.current ? Theme.accent : "transparent"

                                    Row {
                                        anchors.fill: parent
                                        anchors.leftMargin: 10
                                        anchors.rightMargin: 10
                                        spacing: 8

                                        Text {
                                            id: tileNumber
                                            y: (parent.height - height) / 2
                                            text: slot.modelData.number
                                            textFormat: Text.PlainText
                                            font.family: "monospace"
                                            font.pixelSize: 22
                                            font.weight: 600
                                            color: slot.modelData.current ? Theme.onAccent : Theme.accent
                                        }
                                        Text {
                                            id: tileName
                                            y: (parent.height - height) / 2
                                            width: parent.width - tileNumber.width - 8
                                            text: slot.modelData.name
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.family: "monospace"
                                            font.pixelSize: 14
                                            topPadding: 10
                                            bottomPadding: 10
                                            color: slot.modelData.current ? Theme.onAccent : Theme.text
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        SoftKeys {
            id: keys
            objectName: "softKeys"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.wide ? 6 : 0
            width: parent.width
            height: root.wide ? implicitHeight : 0
            visible: root.wide
            onSelect: tab => cable.selectTab(tab, keys)
        }
    }
}
