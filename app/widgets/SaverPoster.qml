pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// One screensaver poster: decoded 520 pixels wide and cut to round corners by a mask, inside
// the column's layer, so the column is drawn once and then only moves. The plain box stands in
// while the picture loads and when it cannot be had.
Item {
    id: root

    property string url

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.mediaSurface
    }
    NetImage {
        id: picture
        anchors.fill: parent
        url: root.url
        fit: "cover"
        cacheWidth: 520
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: picture.width
                height: picture.height
                radius: 12
            }
        }
    }
}
