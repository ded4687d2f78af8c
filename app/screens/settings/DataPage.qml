pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Data & backup" page (behaviour in DataPageModel): the backup through the clipboard, the
// history lists with their counts, the picture cache and resetting every setting.
Flickable {
    id: root
    objectName: "dataPage"

    readonly property DataPageModel model: DataPageModel {
        app: AppState
        settings: SettingsState
        imageCache: ImageCache
    }

    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        SettingsHeader {
            width: parent.width
            text: "Backup"
        }
        ActionRow {
            id: exportRow
            objectName: "copyBackup"
            width: parent.width
            icon: "upload"
            title: qsTr("Copy backup to clipboard")
            subtitle: qsTr("Sources (without passwords), settings, My List and resume positions. API keys are never included.")
            onTap: root.model.copyBackup(exportRow)
        }
        ActionRow {
            id: restoreRow
            objectName: "restoreBackup"
            width: parent.width
            icon: "download"
            title: qsTr("Restore backup from clipboard")
            subtitle: qsTr("Merges into what you have now")
            onTap: root.model.restoreFromClipboard(restoreRow)
        }

        SettingsHeader {
            width: parent.width
            text: "History"
        }
        ActionRow {
            id: recentsRow
            objectName: "clearRecents"
            width: parent.width
            enabled: root.model.recents > 0
            icon: "history_toggle_off"
            title: qsTr("Clear \"continue watching\"")
            subtitle: root.model.recents + " items"
            onTap: root.model.askClearRecents(recentsRow)
        }
        ActionRow {
            id: positionsRow
            objectName: "clearPositions"
            width: parent.width
            enabled: root.model.positions > 0
            icon: "restart_alt"
            title: qsTr("Forget resume positions")
            subtitle: root.model.positions + " saved"
            onTap: root.model.askClearPositions(positionsRow)
        }
        ActionRow {
            id: favoritesRow
            objectName: "clearFavorites"
            width: parent.width
            enabled: root.model.favorites > 0
            icon: "favorite"
            title: qsTr("Clear My List")
            subtitle: root.model.favorites + " items"
            onTap: root.model.askClearFavorites(favoritesRow)
        }
        ActionRow {
            id: imagesRow
            objectName: "clearImages"
            width: parent.width
            icon: "hide_image"
            title: qsTr("Clear image cache")
            subtitle: qsTr("Posters and logos are downloaded again when needed")
            onTap: root.model.clearImageCache(imagesRow)
        }

        SettingsHeader {
            width: parent.width
            text: "Reset"
        }
        ActionRow {
            id: resetRow
            objectName: "resetSettings"
            width: parent.width
            accent: true
            icon: "settings_backup_restore"
            title: qsTr("Reset all settings")
            subtitle: qsTr("Back to defaults. Sources, My List and history are kept.")
            onTap: root.model.askReset(resetRow)
        }
    }
}
