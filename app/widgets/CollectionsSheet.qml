pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Puts one title into the user's collections or takes it out (CollectionsSheetModel): a tick row
// per collection and a row that makes a new one. Opened by showCollectionsSheet.
SheetFrame {
    id: root
    objectName: "collectionsSheet"

    required property CollectionsSheetModel sheet
    readonly property Flickable body: flick

    maxWidth: 560
    maxHeightFraction: 0.8
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onOpened: {
        const first = root.sheet.empty ? newRow : rows.itemAt(0)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    onClosed: root.sheet.sheetClosed()

    Flickable {
        id: flick
        objectName: "sheetBody"
        // For whoever finds the body among the window's items.
        readonly property CollectionsSheetModel sheet: root.sheet
        anchors.fill: parent
        implicitWidth: 560
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Component.onCompleted: root.sheet.view = flick

        Column {
            id: column
            width: flick.width
            bottomPadding: 12

            Text {
                objectName: "title"
                x: 20
                width: parent.width - 40
                topPadding: 18
                bottomPadding: 6
                text: root.sheet.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.heading
                font.weight: 800
                color: Theme.text
            }
            Repeater {
                id: rows
                model: root.sheet.rows

                SheetRow {
                    required property var modelData
                    width: column.width - 24
                    required property int index
                    objectName: "collection" + index
                    icon: modelData.ticked ? "check_box" : "check_box_outline_blank"
                    iconColor: modelData.ticked ? Theme.accent : Theme.muted
                    title: modelData.name
                    detail: modelData.count
                    onTap: root.sheet.toggle(modelData.name)
                }
            }
            SheetRow {
                id: newRow
                width: column.width - 24
                objectName: "newCollection"
                icon: "add"
                title: qsTr("New collection")
                onTap: root.sheet.newCollection()
            }
        }
    }
}
