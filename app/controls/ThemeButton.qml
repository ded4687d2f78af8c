pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A button drawn from the active palette: filled with the accent, outlined, or text only.
T.Button {
    id: root

    enum Kind { Filled, Outlined, Text }
    property int kind: ThemeButton.Kind.Filled

    readonly property bool filled: kind === ThemeButton.Kind.Filled
    readonly property bool tvFilled: Theme.tv && filled

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: tvFilled ? 26 : 20
    verticalPadding: tvFilled ? 14 : 10
    font.pointSize: tvFilled ? 18 : 11
    font.bold: tvFilled
    font.weight: tvFilled ? Font.Bold : Font.Medium

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.filled ? Theme.onAccent : (root.kind === ThemeButton.Kind.Text ? Theme.accent : Theme.text)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: root.tvFilled ? 52 : 40
        implicitWidth: 64
        radius: height / 2
        color: root.filled ? Theme.accent : (root.hovered || root.visualFocus ? Theme.hoverColor : "transparent")
        border.width: root.visualFocus && Theme.focusBorder > 0 ? Theme.focusBorder
                      : (root.kind === ThemeButton.Kind.Outlined ? 1 : 0)
        border.color: root.visualFocus && Theme.focusBorder > 0 ? Theme.ring : Theme.line
        opacity: root.enabled ? 1 : 0.38

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: root.filled && (root.hovered || root.down)
            color: Theme.onAccent
            opacity: root.down ? 0.16 : 0.08
        }
    }
}
