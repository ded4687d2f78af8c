pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// The details hero's picture when there is only a poster: the poster covering the hero, 1.4 times
// larger about its centre, under a Gaussian blur of deviation 28.
Item {
    id: root

    property string url
    readonly property real deviation: blur.deviation

    clip: true

    NetImage {
        id: poster
        objectName: "heroPoster"
        anchors.fill: parent
        visible: false
        url: root.url
        fit: "cover"
        cacheWidth: 520
    }
    GaussianBlur {
        id: blur
        objectName: "heroBlur"
        anchors.fill: parent
        scale: 1.4
        source: poster
        deviation: 28
        radius: 64
        samples: 129
        transparentBorder: false
    }
}
