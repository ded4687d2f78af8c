pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Sync" settings page (behaviour in SyncPageModel): the rows it builds from the sync
// state, drawn with the settings rows. A row holds the view of each kind and shows the one its
// kind names.
Flickable {
    id: root
    objectName: "syncPage"

    readonly property SyncPageModel model: SyncPageModel {
        sync: SyncState
    }

    // The row that lost the focus by turning off while it ran ("Sync now"): it takes it back
    // when it turns on again, unless the focus went elsewhere meanwhile.
    property string refocusRow

    // Asks the row at `index` to take the focus.
    signal focusRow(int index)

    // After the rows switched or a dialog ended, a focus left on nothing (its row is gone, or
    // only a scope around the page holds it) goes to the first row that can take it. A control
    // elsewhere, such as a dialog or the list of sections, keeps it.
    function settleFocus() {
        const focused = root.Window.activeFocusItem
        if (focused && root.shown(focused) && !root.encloses(focused))
            return
        root.focusRow(root.model.firstFocusable())
    }
    function shown(item: Item): bool {
        for (let up = item; up; up = up.parent) {
            if (up === root.Window.contentItem)
                return true
        }
        return false
    }
    function encloses(item: Item): bool {
        for (let up = root.parent; up; up = up.parent) {
            if (up === item)
                return true
        }
        return false
    }

    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // Once the rows in the model have their views.
    Timer {
        id: settling
        interval: 0
        onTriggered: root.settleFocus()
    }

    Connections {
        target: root.model
        function onSettle() {
            settling.restart()
        }
    }

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        Repeater {
            model: root.model.rows

            Column {
                id: row

                required property int index
                required property string rowId
                required property int kind
                required property string title
                required property string subtitle
                required property string value
                required property string icon
                required property bool active
                required property bool accent
                required property bool on

                width: column.width

                Connections {
                    target: root
                    function onFocusRow(index: int) {
                        if (index !== row.index)
                            return
                        if (actionView.visible)
                            actionView.forceActiveFocus(Qt.TabFocusReason)
                        else if (toggleView.visible)
                            toggleView.forceActiveFocus(Qt.TabFocusReason)
                    }
                }

                SettingsHeader {
                    width: parent.width
                    visible: row.kind === SyncRows.Header
                    text: row.title
                }
                InfoRow {
                    objectName: visible ? row.rowId : ""
                    width: parent.width
                    visible: row.kind === SyncRows.Info
                    icon: row.icon
                    text: row.title
                    value: row.value
                }
                ActionRow {
                    id: actionView
                    objectName: visible ? row.rowId : ""
                    width: parent.width
                    visible: row.kind === SyncRows.Action
                    icon: row.icon
                    title: row.title
                    subtitle: row.subtitle
                    accent: row.accent
                    enabled: row.active
                    // The page, not the row, carries the dialogs: the row goes once signed in or out.
                    onTap: root.model.activate(row.rowId, root)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            root.refocusRow = ""
                        else if (!enabled)
                            root.refocusRow = row.rowId
                    }
                    onEnabledChanged: {
                        if (enabled && root.refocusRow === row.rowId) {
                            root.refocusRow = ""
                            forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
                SwitchRow {
                    id: toggleView
                    objectName: visible ? row.rowId : ""
                    width: parent.width
                    visible: row.kind === SyncRows.Toggle
                    icon: row.icon
                    title: row.title
                    subtitle: row.subtitle
                    checked: row.on
                    onToggled: root.model.activate(row.rowId, root)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            root.refocusRow = ""
                    }
                }
                // The introduction, an error, a note and the closing paragraph.
                Text {
                    readonly property bool paragraph: row.kind === SyncRows.Paragraph
                    objectName: visible ? row.rowId : ""
                    width: parent.width
                    visible: paragraph || row.kind === SyncRows.Error || row.kind === SyncRows.Note
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: paragraph ? 4 : 6
                    bottomPadding: paragraph ? 4 : 6
                    text: row.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: paragraph ? 1.4 : 1
                    font.pixelSize: paragraph ? Theme.label : Theme.body
                    font.weight: paragraph ? Font.Normal : Font.Medium
                    color: paragraph ? Theme.muted : Theme.accent
                }
            }
        }
    }
}
