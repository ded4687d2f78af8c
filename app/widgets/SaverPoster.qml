pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// One screensaver poster: decoded 520 pixels wide and cut to round corners by a mask, inside
// the column's layer, so the column is drawn once and then only moves.
Item {
    id: root

    property string url

    NetImage {
        id: picture
        anchors.fill: parent
        visible: false
        url: root.url
        fit: "cover"
        cacheWidth: 520
    }
    Rectangle {
        id: corners
        anchors.fill: parent
        radius: 12
        visible: false
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.mediaSurface
        visible: picture.failed
    }
    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: corners
        visible: !picture.failed
    }
}
