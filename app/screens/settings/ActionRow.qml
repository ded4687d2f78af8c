pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A settings row that does something when activated: its page handles `tap`. A row whose page
// handles nothing (or that is not enabled) is shown disabled and takes neither the focus nor a
// press. `accent` draws the icon and title in the accent colour.
SettingsRow {
    id: root

    property bool accent: false

    opacity: actionable && enabled ? 1 : 0.45
    tint: accent ? Theme.accent : Theme.text
}
