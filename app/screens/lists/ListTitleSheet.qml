pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A title's sheet on the My lists page: its name, then one row per entry (the moves, the removal).
// Choosing a row closes the sheet and answers the entry's value; MyListsModel acts on it.
SheetFrame {
    id: root
    objectName: "listTitleSheet"

    property string heading
    // {value, icon, text} per entry.
    property var entries: []

    maxWidth: 560

    contentItem: Column {
        spacing: 4

        Text {
            objectName: "sheetHeading"
            width: root.availableWidth
            bottomPadding: 8
            text: root.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.title
            font.weight: Font.ExtraBold
        }

        Repeater {
            model: root.entries

            SheetRow {
                required property var modelData
                required property int index
                objectName: "entry_" + modelData.value
                width: root.availableWidth - 24
                focus: index === 0
                icon: modelData.icon
                iconColor: Theme.text
                title: modelData.text
                onTap: {
                    root.answer = modelData.value
                    root.close()
                }
            }
        }
    }
}
