pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The sheet of a filter: a header with the title and "Clear all", one section of chips per
// criterion, and "Done". Every choice is applied at once (FilterSheetModel), so closing the
// sheet applies nothing. ChannelFilterSheet and VodFilterSheet open it.
SheetFrame {
    id: root

    required property FilterSheetModel sheet
    readonly property Flickable body: flick

    maxWidth: 680
    // A remote starts on the first section's choice.
    onOpened: {
        const first = sections.itemAt(0) as FilterSection
        if (first)
            first.focusChip(root.sheet.initialChip())
    }
    padding: 0
    topPadding: 0
    bottomPadding: 0

    Flickable {
        id: flick
        objectName: "sheetBody"
        anchors.fill: parent
        implicitWidth: 680
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: flick.width
            bottomPadding: 12

            Item {
                width: parent.width
                height: 18 + Math.max(title.implicitHeight, clearAll.implicitHeight)

                Text {
                    id: title
                    objectName: "sheetTitle"
                    x: 20
                    y: 18 + (parent.height - 18 - height) / 2
                    width: clearAll.x - 12 - x
                    text: root.sheet.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.title
                    font.weight: 800
                    color: Theme.text
                }
                ThemeButton {
                    id: clearAll
                    objectName: "clearAll"
                    x: parent.width - 20 - width
                    y: 18
                    kind: ThemeButton.Kind.Text
                    text: qsTr("Clear all")
                    enabled: root.sheet.clearEnabled
                    onClicked: root.sheet.clearAll()
                }
            }

            Repeater {
                id: sections
                model: root.sheet

                delegate: FilterSection {
                    width: column.width
                    onPicked: index => root.sheet.choose(kind, index)
                }
            }

            Item {
                width: parent.width
                height: 18 + done.height + 4

                ThemeButton {
                    id: done
                    objectName: "done"
                    x: 20
                    y: 18
                    width: parent.width - 40
                    kind: ThemeButton.Kind.Filled
                    text: qsTr("Done")
                    onClicked: root.close()
                }
            }
        }
    }
}
