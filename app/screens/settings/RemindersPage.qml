pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Reminders" page (behaviour in RemindersPageModel): how early reminders come, what they
// do on this device, and the reminders waiting.
Flickable {
    id: root
    objectName: "remindersPage"

    readonly property RemindersPageModel model: RemindersPageModel {
        app: AppState
        settings: SettingsState
    }

    // After a removal the focus goes to the remove button of this row.
    signal focusRemoveButton(int row)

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
            text: "Reminders"
        }
        ChoiceRow {
            objectName: "lead"
            width: parent.width
            icon: "timer"
            title: qsTr("Remind me")
            subtitle: qsTr("How long before a programme starts")
            value: root.model.lead
            options: root.model.leadOptions
            onChosen: value => root.model.setLead(value)
        }
        SettingsRow {
            objectName: "info"
            width: parent.width
            icon: "info_outline"
            title: root.model.infoTitle
            subtitle: root.model.infoSubtitle
        }

        SettingsHeader {
            objectName: "listHeader"
            width: parent.width
            text: root.model.empty ? "No reminders yet" : "Coming up"
        }
        SettingsRow {
            objectName: "noReminders"
            width: parent.width
            visible: root.model.empty
            icon: "notifications_none"
            iconColor: Theme.muted
            title: qsTr("Open a programme in the guide, or on a channel's page, and choose Remind me.")
        }
        Repeater {
            model: root.model.reminders

            // A ringing bell, the programme, the channel and when, and the remove button.
            SettingsRow {
                id: reminderRow

                required property int index
                required property string programme
                required property string line

                objectName: "reminder" + index
                width: column.width
                icon: "notifications_active"
                iconColor: Theme.accent
                title: programme
                subtitle: line
                oneLineTitle: true

                trailing: RowButton {
                    id: removeButton
                    objectName: "removeReminder"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "delete_outline"
                    label: qsTr("Remove")
                    onTap: root.focusRemoveButton(root.model.remove(reminderRow.index))
                }

                Connections {
                    target: root
                    function onFocusRemoveButton(row: int) {
                        if (row === reminderRow.index)
                            removeButton.forceActiveFocus()
                    }
                }
            }
        }
    }
}
