pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Profiles & PIN" page (behaviour in ProfilesPageModel): the profiles, adding and editing
// them, the profile picker, and the PIN lock.
Flickable {
    id: root
    objectName: "profilesPage"

    readonly property ProfilesPageModel model: ProfilesPageModel {
        app: AppState
        profiles: ProfilesState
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
        visible: root.model.shown

        SettingsHeader {
            width: parent.width
            text: "Profiles"
        }
        Repeater {
            model: root.model.rows

            SettingsRow {
                id: profileRow

                required property int index
                required property string shownName
                required property string tags
                required property color discColor
                required property string letter

                objectName: "profile" + index
                width: column.width
                title: shownName
                subtitle: tags
                onTap: root.model.editProfile(root, profileRow.index)

                leading: ProfileAvatar {
                    objectName: "avatar"
                    size: 40
                    discColor: profileRow.discColor
                    letter: profileRow.letter
                }

                trailing: Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "more_vert"
                    size: 22
                    color: Theme.muted
                }
            }
        }
        ActionRow {
            id: addRow
            objectName: "addProfile"
            width: parent.width
            enabled: root.model.canAdd
            icon: "person_add"
            title: qsTr("Add a profile")
            subtitle: root.model.addSubtitle
            onTap: root.model.addProfile(root)
        }
        ActionRow {
            objectName: "pickProfile"
            width: parent.width
            visible: root.model.canPick
            icon: "switch_account"
            title: qsTr("Who's watching?")
            subtitle: qsTr("Switch to another profile")
            onTap: root.model.pickProfile()
        }

        SettingsHeader {
            width: parent.width
            text: "PIN lock"
        }
        ActionRow {
            objectName: "setPin"
            width: parent.width
            visible: !root.model.hasPin
            icon: "lock"
            title: qsTr("Set a PIN")
            subtitle: qsTr("Four digits. Locks Settings while a Kids profile is in use")
            onTap: root.model.setPin(root)
        }
        ActionRow {
            objectName: "changePin"
            width: parent.width
            visible: root.model.hasPin
            icon: "password"
            title: qsTr("Change PIN")
            onTap: root.model.changePin(root)
        }
        ActionRow {
            objectName: "removePin"
            width: parent.width
            visible: root.model.hasPin
            accent: true
            icon: "lock_open"
            title: qsTr("Remove PIN")
            subtitle: qsTr("Kids profiles stay, but nothing is locked any more")
            onTap: root.model.removePin(root)
        }
        Text {
            objectName: "pinNote"
            x: 14
            width: parent.width - 28
            topPadding: 12
            text: qsTr("With a PIN set: Settings are locked while a Kids profile is in use, leaving a Kids profile asks for the PIN, and a profile marked \"Needs PIN\" asks for it too. A Kids profile shows only categories that look made for children, judged by their names. This is a family lock for a shared screen, not high security.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.4
            font.pixelSize: Theme.label
            color: Theme.muted
        }
    }
}
