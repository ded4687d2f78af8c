pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The quick look at a film or a series (PeekModel): poster, name, chips, genres, plot and
// progress, then its buttons. Opened by showPeek.
SheetFrame {
    id: root
    objectName: "peekSheet"

    required property PeekModel sheet
    readonly property Flickable body: flick

    maxWidth: 760
    maxHeightFraction: 0.85
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onOpened: {
        const first = buttonRepeater.itemAt(0)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: root.sheet
        function onCloseRequested() { root.close() }
    }

    Flickable {
        id: flick
        objectName: "sheetBody"
        // For whoever finds the body among the window's items.
        readonly property PeekModel sheet: root.sheet
        anchors.fill: parent
        implicitWidth: 760
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 20
            width: flick.width - 40
            topPadding: 20
            bottomPadding: 20
            spacing: 16

            Row {
                width: parent.width
                spacing: root.sheet.poster !== "" ? 16 : 0

                Rectangle {
                    objectName: "peekPoster"
                    visible: root.sheet.poster !== ""
                    width: visible ? 110 : 0
                    height: 165
                    radius: 8
                    color: Theme.surfaceHi
                    clip: true

                    NetImage {
                        anchors.fill: parent
                        url: root.sheet.poster
                        fit: "cover"
                        cacheWidth: 520
                    }
                }

                Column {
                    width: parent.width - x

                    Text {
                        objectName: "peekName"
                        width: parent.width
                        text: root.sheet.name
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: Theme.title
                        font.weight: 800
                        color: Theme.text
                    }
                    Item {
                        width: 1
                        height: 8
                        visible: chips.visible
                    }
                    MetaChips {
                        id: chips
                        objectName: "peekChips"
                        width: parent.width
                        visible: root.sheet.chips.length > 0
                        chips: root.sheet.chips
                    }
                    Text {
                        objectName: "peekGenres"
                        width: parent.width
                        visible: text !== ""
                        topPadding: 8
                        text: root.sheet.genres
                        font.pixelSize: Theme.caption
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                    }
                    Text {
                        objectName: "peekPlot"
                        width: parent.width
                        topPadding: 10
                        text: root.sheet.plot
                        font.pixelSize: Theme.caption
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 6
                        elide: Text.ElideRight
                        lineHeight: 1.4
                        color: Theme.text
                    }
                    Item {
                        width: 1
                        height: 10
                        visible: root.sheet.hasProgress
                    }
                    ProgressStripe {
                        objectName: "peekProgress"
                        width: parent.width
                        height: 3
                        visible: root.sheet.hasProgress
                        fraction: root.sheet.progress
                    }
                }
            }

            Flow {
                width: parent.width
                spacing: 10

                Repeater {
                    id: buttonRepeater
                    model: root.sheet.buttons

                    ThemeButton {
                        id: button
                        required property var modelData
                        objectName: "peek_" + modelData.id
                        text: modelData.label
                        icon.name: modelData.icon
                        kind: modelData.filled ? ThemeButton.Kind.Filled : ThemeButton.Kind.Outlined
                        onClicked: root.sheet.activate(button.modelData.id)
                    }
                }
            }
        }
    }
}
