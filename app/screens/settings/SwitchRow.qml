pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// An on/off settings row. Activating it anywhere reports the other value through `toggled`; the
// switch shows `checked` as the page gives it, so it moves once the page has stored the value.
SettingsRow {
    id: root

    property bool checked

    signal toggled(bool checked)

    onTap: root.toggled(!root.checked)

    trailing: ShaderSwitch {
        objectName: "switch"
        anchors.verticalCenter: parent.verticalCenter
        on: root.checked
        accent: Theme.accent
        track: Theme.line
        knob: Theme.muted
    }
}
