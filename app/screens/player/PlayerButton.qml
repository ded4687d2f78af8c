pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// One overlay button of the full-screen player: a white icon (accent while "on") whose label is
// its tooltip; a 2-pixel accent outline marks focus.
FocusSurface {
    id: root

    property string iconName
    property bool on: false

    signal activated()

    width: 48
    height: 48
    radius: 24
    onTap: root.activated()

    Icon {
        anchors.centerIn: parent
        name: root.iconName
        size: 28
        color: root.on ? "#FF3D71" : "white"
    }

    ToolTip.visible: root.hovered && root.label !== ""
    ToolTip.text: root.label
}
