pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// What the user can change about one live channel (ChannelSheetModel): its name, the provider's
// name under a name of the user's, then one row per action. Opened by showChannelSheet.
SheetFrame {
    id: root
    objectName: "channelSheet"

    required property ChannelSheetModel sheet
    readonly property Flickable body: flick
    // The row that had the focus: the rows are made again after every change, and the one now in
    // its place takes the focus back.
    property int focusIndex: 0

    maxWidth: 560
    maxHeightFraction: 0.85
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onOpened: {
        const first = rows.itemAt(0)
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
        readonly property ChannelSheetModel sheet: root.sheet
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
            bottomPadding: 8

            Text {
                objectName: "channelName"
                x: 20
                width: parent.width - 40
                topPadding: 18
                bottomPadding: 4
                text: root.sheet.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.title
                font.weight: 800
                color: Theme.text
            }
            Text {
                objectName: "providerName"
                x: 20
                width: parent.width - 40
                visible: text !== ""
                bottomPadding: 6
                text: root.sheet.providerLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.label
                color: Theme.muted
            }
            Repeater {
                id: rows
                model: root.sheet.rows
                onItemAdded: (index, item) => {
                    if (root.opened && index === Math.min(root.focusIndex, rows.count - 1))
                        item.forceActiveFocus(Qt.OtherFocusReason)
                }

                SheetRow {
                    required property var modelData
                    required property int index
                    objectName: "row_" + modelData.id
                    width: column.width - 24
                    icon: modelData.icon
                    title: modelData.title
                    detail: modelData.detail
                    onActiveFocusChanged: if (activeFocus) root.focusIndex = index
                    onTap: root.sheet.activate(modelData.id)
                }
            }
        }
    }
}
