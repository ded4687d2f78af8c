pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The sheet of one programme: title, when-line, description and the rows that fit its time
// (ProgrammeSheetModel). Opened by showProgrammeSheet.
SheetFrame {
    id: root
    objectName: "programmeSheet"

    required property ProgrammeSheetModel sheet
    readonly property Flickable body: flick

    maxWidth: 640
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onOpened: {
        const first = root.sheet.firstFocus === "reminder" ? reminderRow
                    : root.sheet.firstFocus === "catchUp" ? catchUpRow : liveRow
        first.forceActiveFocus()
    }

    Connections {
        target: root.sheet
        function onCloseRequested() { root.close() }
    }

    component Row: SheetRow {
        width: column.width - 24
        padding: 12
    }

    Flickable {
        id: flick
        objectName: "sheetBody"
        // For whoever finds the body among the window's items.
        readonly property ProgrammeSheetModel sheet: root.sheet
        anchors.fill: parent
        implicitWidth: 640
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: flick.width
            bottomPadding: 12

            Text {
                objectName: "title"
                x: 20
                width: parent.width - 40
                topPadding: 20
                bottomPadding: 4
                text: root.sheet.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.title
                font.weight: 800
                color: Theme.text
            }
            Text {
                objectName: "whenLine"
                x: 20
                width: parent.width - 40
                text: root.sheet.whenLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.body
                font.weight: 600
                color: Theme.accent2
            }
            Text {
                objectName: "description"
                x: 20
                width: parent.width - 40
                topPadding: 14
                bottomPadding: 14
                text: root.sheet.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.body
                lineHeight: 1.4
                color: root.sheet.hasDescription ? Theme.text : Theme.muted
            }
            Row {
                id: reminderRow
                objectName: "reminderRow"
                visible: root.sheet.showReminder
                icon: root.sheet.reminderSet ? "notifications_active" : "notifications_none"
                title: root.sheet.reminderTitle
                detail: root.sheet.reminderDetail
                onTap: root.sheet.activate("reminder")
            }
            Row {
                id: catchUpRow
                objectName: "catchUpRow"
                visible: root.sheet.showCatchUp
                icon: "history"
                title: root.sheet.catchUpTitle
                detail: root.sheet.catchUpDetail
                onTap: root.sheet.activate("catchUp")
            }
            Row {
                id: liveRow
                objectName: "liveRow"
                visible: root.sheet.showLive
                icon: "live_tv"
                title: root.sheet.liveTitle
                detail: root.sheet.liveDetail
                onTap: root.sheet.activate("live")
            }
        }
    }
}
