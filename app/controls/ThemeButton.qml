pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A button drawn from the active palette: filled with the accent, tonal, outlined, or text only,
// with an optional icon (icon.name) before its text. Every activate key presses it. Focus from
// the keyboard or a remote shows a ring (`ring`), focus from a click none: on the desktop an
// accent line just outside the button, in TV mode Theme's bold border.
T.Button {
    id: root

    enum Kind { Filled, Tonal, Outlined, Text }
    property int kind: ThemeButton.Kind.Filled

    readonly property bool filled: kind === ThemeButton.Kind.Filled
    readonly property bool tonal: kind === ThemeButton.Kind.Tonal
    readonly property bool tvFilled: Theme.tv && filled
    readonly property color labelColor: filled ? Theme.onAccent
                                       : tonal ? Theme.onTonal
                                       : kind === ThemeButton.Kind.Text ? Theme.accent : Theme.text

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: filled ? Theme.filledPaddingH : 20
    verticalPadding: filled ? Theme.filledPaddingV : 10
    spacing: 8
    font.pixelSize: filled && Theme.tv ? Theme.title : Theme.body
    font.bold: tvFilled
    font.weight: tvFilled ? Font.Bold : Font.Medium
    icon.width: 18
    icon.height: 18

    readonly property bool hasIcon: icon.name !== ""
    readonly property real iconSpace: hasIcon ? icon.width + spacing : 0

    readonly property bool ring: keys.ring

    ButtonKeys {
        id: keys
        button: root
    }

    TextMetrics {
        id: labelMetrics
        font: root.font
        text: root.text
    }

    contentItem: Item {
        implicitWidth: root.iconSpace + Math.ceil(labelMetrics.advanceWidth)
        implicitHeight: Math.max(root.hasIcon ? root.icon.height : 0, labelMetrics.height)

        Row {
            anchors.centerIn: parent
            spacing: root.hasIcon ? root.spacing : 0

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon.name
                size: root.icon.width
                color: root.labelColor
                visible: root.hasIcon
            }
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.availableWidth - root.iconSpace)
                text: root.text
                textFormat: Text.PlainText
                font: root.font
                color: root.labelColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitHeight: root.filled ? Theme.filledMinHeight : 40
        implicitWidth: 64
        radius: height / 2
        color: root.filled ? Theme.accent
               : root.tonal ? Theme.tonalFill
               : root.ring ? Theme.focusColor
               : root.hovered ? Theme.hoverColor : "transparent"
        border.width: root.ring && Theme.focusBorder > 0 ? Theme.focusBorder
                      : (root.kind === ThemeButton.Kind.Outlined ? 1 : 0)
        border.color: root.ring && Theme.focusBorder > 0 ? Theme.focusBorderColor : Theme.outlinedBorder
        opacity: root.enabled ? 1 : 0.38

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: (root.filled || root.tonal) && (root.hovered || root.down || root.ring)
            color: root.labelColor
            opacity: root.down ? 0.16 : root.ring ? 0.12 : 0.08
        }

        // Clear of the button, so that it shows around a filled one too.
        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: height / 2
            color: "transparent"
            visible: root.ring && Theme.focusBorder === 0
            border.width: 2
            border.color: Theme.accent
        }
    }
}
