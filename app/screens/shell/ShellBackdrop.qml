pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// Behind the shell: two soft glows in the spotlight layout, nothing in the others. Centres are in
// the box's -1..1 coordinates, radii in parts of its shorter side.
Item {
    id: root

    property string layout
    default property alias content: holder.data

    component Glow: Shape {
        id: glow
        property real cx
        property real cy
        property real r
        property color from
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: (glow.cx + 1) / 2 * glow.width
                centerY: (glow.cy + 1) / 2 * glow.height
                centerRadius: glow.r * Math.min(glow.width, glow.height)
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0; color: glow.from }
                GradientStop { position: 1; color: Qt.rgba(0x14 / 255, 0x0c / 255, 0x1d / 255, 0) }
            }
            startX: 0
            startY: 0
            PathLine { x: glow.width; y: 0 }
            PathLine { x: glow.width; y: glow.height }
            PathLine { x: 0; y: glow.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Item {
        anchors.fill: parent
        visible: root.layout === "spotlight"
        Glow {
            cx: -0.7
            cy: -0.6
            r: 1.1
            from: Qt.rgba(0x7d / 255, 0x6d / 255, 1, 1 / 3)
        }
        Glow {
            cx: 1
            cy: 1
            r: 0.9
            from: Qt.rgba(1, 0x3d / 255, 0x71 / 255, 0.25)
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
