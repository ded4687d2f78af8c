pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// What can be done with one profile (behaviour in ProfileEditModel): use it, rename it, its
// three switches, which store at once, and deleting it. The answer is the option that goes on
// once the dialog is closed: "use", "rename" or "delete"; nothing after a switch or Back.
DialogFrame {
    id: root
    objectName: "editProfileDialog"

    required property ProfileEditModel edit

    function choose(option: string) {
        root.answer = option
        root.close()
    }

    title: edit.name
    onOpened: (use.visible ? use : rename).forceActiveFocus(Qt.TabFocusReason)

    Column {
        width: Math.min(460 - 48, root.area.width - 96)
        spacing: 2

        ActionRow {
            id: use
            objectName: "useProfile"
            width: parent.width
            visible: root.edit.canUse
            icon: "how_to_reg"
            title: qsTr("Use this profile")
            onTap: root.choose("use")
        }
        ActionRow {
            id: rename
            objectName: "renameProfile"
            width: parent.width
            icon: "edit"
            title: qsTr("Rename")
            onTap: root.choose("rename")
        }
        SwitchRow {
            objectName: "kidsSwitch"
            width: parent.width
            icon: "child_care"
            title: qsTr("Kids profile")
            subtitle: qsTr("Only child-friendly categories")
            checked: root.edit.kids
            onToggled: checked => root.edit.setKids(checked)
        }
        SwitchRow {
            objectName: "ownSettingsSwitch"
            width: parent.width
            icon: "tune"
            title: qsTr("Own settings")
            subtitle: qsTr("Its own layout, text size, languages, subtitles and filters")
            checked: root.edit.ownSettings
            onToggled: checked => root.edit.setOwnSettings(checked)
        }
        SwitchRow {
            objectName: "lockedSwitch"
            width: parent.width
            visible: root.edit.hasPin
            icon: "lock"
            title: qsTr("Needs PIN to open")
            checked: root.edit.locked
            onToggled: checked => root.edit.setLocked(checked)
        }
        ActionRow {
            objectName: "deleteProfile"
            width: parent.width
            visible: root.edit.canDelete
            icon: "delete_outline"
            tint: Theme.error
            title: qsTr("Delete")
            onTap: root.choose("delete")
        }
    }
}
