pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A glyph of the icon font by name ("home", "live_tv"); a style suffix such as "_outlined"
// falls back to the base glyph, and an unknown name draws nothing.
Item {
    id: root

    property string name
    property real size: 24
    property color color: Theme.text

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: IconFont.glyph(root.name)
        textFormat: Text.PlainText
        font.family: IconFont.family
        font.pixelSize: root.size
        color: root.color
    }
}
