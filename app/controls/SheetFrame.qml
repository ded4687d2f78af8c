pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A modal bottom sheet on the palette's surface colour, as tall as its content up to
// `maxHeightFraction` of the canvas and at most `maxWidth` wide, centred at the bottom.
// Back, Escape and a click outside close it.
TvPopup {
    id: root

    property real maxWidth: area.width
    property real maxHeightFraction: 0.85

    width: Math.min(maxWidth, area.width)
    height: Math.min(implicitHeight, area.height * maxHeightFraction)
    x: area.x + (area.width - width) / 2
    y: area.y + area.height - height
    padding: 20
    topPadding: 20
    bottomPadding: 16

    background: Item {
        // Rounded at the top only: the lower corners reach past the bottom edge.
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -radius
            radius: 28
            color: Theme.surface
        }
    }
}
