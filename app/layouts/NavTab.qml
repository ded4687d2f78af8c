pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A focusable tab button of the navigation bars: plain, pill-shaped or square.
FocusSurface {
    id: root

    property string text
    property string icon
    property bool selected: false
    property bool pill: false
    property bool square: false

    readonly property color fill: square ? (selected ? Theme.text : Theme.surface)
                                         : !selected ? "transparent" : pill ? Theme.text : Theme.surfaceHi
    readonly property color ink: square ? (selected ? Theme.bg : Theme.text)
                                        : pill ? (selected ? Theme.bg : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.8))
                                               : selected ? Theme.text : Theme.muted

    radius: square ? 0 : pill ? 40 : 10
    label: text
    implicitWidth: row.implicitWidth + 2 * (pill ? 18 : 14) + 2 * frameWidth
    implicitHeight: row.implicitHeight + 2 * (square ? 12 : 8) + 2 * frameWidth
    Accessible.checkable: true
    Accessible.checked: selected

    Rectangle {
        anchors.fill: parent
        radius: root.clipRadius
        color: root.fill
        Behavior on color {
            ColorAnimation { duration: 100 }
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: 20
            color: root.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            color: root.ink
            font.pixelSize: Theme.heading
            font.weight: root.selected ? Font.Bold : Font.DemiBold
        }
    }
}
