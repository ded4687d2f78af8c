pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The buttons of a sync account dialog: its action, which reads "Working…" while the request
// runs, and "Cancel"; both are off meanwhile.
Row {
    id: root

    required property SyncDialog dialog
    required property string action

    signal cancel()

    layoutDirection: Qt.RightToLeft
    spacing: 8
    padding: 16
    rightPadding: 24

    ThemeButton {
        objectName: "submit"
        text: root.dialog.working ? qsTr("Working…") : root.action
        kind: ThemeButton.Kind.Filled
        enabled: !root.dialog.working
        onClicked: root.dialog.submit()
    }
    ThemeButton {
        objectName: "cancel"
        text: qsTr("Cancel")
        kind: ThemeButton.Kind.Text
        enabled: !root.dialog.working
        onClicked: root.cancel()
    }
}
