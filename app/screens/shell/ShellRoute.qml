pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The shell as the root's first screen, over the one settings and central state of this boot.
Shell {
    objectName: "shellRoute"
    focus: true
    settings: SettingsState
    app: AppState
}
