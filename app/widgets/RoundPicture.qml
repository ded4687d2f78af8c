pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// A network picture cut to a circle (a person's photo); empty while it loads or when it fails.
Item {
    id: root

    property string url
    readonly property bool failed: picture.failed

    NetImage {
        id: picture
        anchors.fill: parent
        visible: false
        url: root.url
        fit: "cover"
        cacheWidth: 520
    }
    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: circle
        visible: !picture.failed
    }
}
