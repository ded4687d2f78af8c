pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A settings row that runs `action` when activated. Without one it is shown disabled and takes
// neither the focus nor a press. `accent` draws the icon and title in the accent colour.
SettingsRow {
    id: root

    // A function taking nothing, or null.
    property var action: null
    property bool accent: false

    enabled: typeof root.action === "function"
    opacity: enabled ? 1 : 0.45
    tint: accent ? Theme.accent : Theme.text

    onTap: {
        if (root.enabled)
            root.action()
    }
}
