pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Library & guide" page (behaviour in LibraryPageModel): the browsing filters, the edited
// channels and the collections, and the guide's clock.
Flickable {
    id: root
    objectName: "libraryPage"

    readonly property LibraryPageModel model: LibraryPageModel {
        settings: SettingsState
        navigator: Navigator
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
            text: "Browsing"
        }
        SwitchRow {
            objectName: "hideAdult"
            width: parent.width
            icon: "visibility_off"
            title: qsTr("Hide adult categories")
            subtitle: qsTr("Hides categories named adult, XXX or 18+ everywhere. A convenience filter, not a parental lock.")
            checked: root.model.hideAdult
            onToggled: on => root.model.setSwitch("hideAdult", on)
        }
        SwitchRow {
            objectName: "mergeDuplicates"
            width: parent.width
            icon: "merge_type"
            title: qsTr("Merge duplicate channels")
            subtitle: qsTr("Shows one entry when a channel is listed several times (HD, SD, a backup). The best copy plays, and the others take over if it fails.")
            checked: root.model.mergeDuplicates
            onToggled: on => root.model.setSwitch("mergeDuplicates", on)
        }
        SwitchRow {
            objectName: "sortAz"
            width: parent.width
            icon: "sort_by_alpha"
            title: qsTr("Sort A–Z")
            subtitle: qsTr("Alphabetical channels, movies, series and categories instead of the provider's order")
            checked: root.model.sortAz
            onToggled: on => root.model.setSwitch("sortAz", on)
        }
        ActionRow {
            objectName: "editedChannels"
            width: parent.width
            icon: "edit"
            title: qsTr("Edited channels")
            subtitle: qsTr("Channels you renamed, hid or pinned to the top. Undo any of them here.")
            onTap: root.model.openEditedChannels()
        }
        ActionRow {
            objectName: "collections"
            width: parent.width
            icon: "collections_bookmark"
            title: qsTr("Collections")
            subtitle: qsTr("Lists you name, like \"Friday movie night\". Add to one from a movie or series page.")
            onTap: root.model.openCollections()
        }

        SettingsHeader {
            width: parent.width
            text: "TV guide"
        }
        SwitchRow {
            objectName: "use24h"
            width: parent.width
            icon: "schedule"
            title: qsTr("24-hour clock")
            subtitle: root.model.clockSubtitle
            checked: root.model.use24h
            onToggled: on => root.model.setSwitch("use24h", on)
        }
    }
}
