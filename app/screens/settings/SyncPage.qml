import QtQuick
import Brintle

// The "Sync" settings page (behaviour in SyncPageModel): the rows it builds from the sync
// state, drawn with the settings rows. Each row's Loader picks its view; Qt 6.4's Loader
// refuses bound components, so this file is not bound.
Flickable {
    id: root
    objectName: "syncPage"

    readonly property SyncPageModel model: SyncPageModel {
        sync: SyncState
    }

    // The row that lost the focus by turning off while it ran ("Sync now"): it takes it back
    // when it turns on again, unless the focus went elsewhere meanwhile.
    property string refocusRow

    // After the rows switched or a dialog ended, a focus left on nothing (its row is gone, or
    // only a scope around the page holds it) goes to the first row that can take it. A control
    // elsewhere, such as a dialog or the list of sections, keeps it.
    function settleFocus() {
        const focused = root.Window.activeFocusItem
        if (focused && root.shown(focused) && !root.encloses(focused))
            return
        const loader = rows.itemAt(root.model.firstFocusable()) as Loader
        if (loader && loader.item)
            loader.item.forceActiveFocus(Qt.TabFocusReason)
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

    Connections {
        target: root.model
        function onSettle() {
            Qt.callLater(root.settleFocus)
        }
    }

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        Repeater {
            id: rows
            model: root.model.rows

            Loader {
                id: row

                required property string rowId
                required property int kind
                required property string title
                required property string subtitle
                required property string value
                required property string icon
                required property bool active
                required property bool accent
                required property bool on

                objectName: "row_" + rowId
                width: column.width
                sourceComponent: {
                    switch (row.kind) {
                    case SyncRows.Header: return header
                    case SyncRows.Info: return info
                    case SyncRows.Action: return action
                    case SyncRows.Toggle: return toggle
                    default: return paragraph
                    }
                }

                Component {
                    id: header
                    SettingsHeader {
                        text: row.title
                    }
                }
                Component {
                    id: info
                    InfoRow {
                        icon: row.icon
                        text: row.title
                        value: row.value
                    }
                }
                Component {
                    id: action
                    ActionRow {
                        objectName: row.rowId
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
                }
                Component {
                    id: toggle
                    SwitchRow {
                        objectName: row.rowId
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
                }
                // The introduction, an error, a note and the closing paragraph.
                Component {
                    id: paragraph
                    Text {
                        objectName: row.rowId
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: row.kind === SyncRows.Paragraph ? 4 : 6
                        bottomPadding: row.kind === SyncRows.Paragraph ? 4 : 6
                        text: row.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: row.kind === SyncRows.Paragraph ? 1.4 : 1
                        font.pixelSize: row.kind === SyncRows.Paragraph ? Theme.label : Theme.body
                        font.weight: row.kind === SyncRows.Paragraph ? Font.Normal : Font.Medium
                        color: row.kind === SyncRows.Paragraph ? Theme.muted : Theme.accent
                    }
                }
            }
        }
    }
}
