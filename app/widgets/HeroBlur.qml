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
        url: root.url
        fit: "cover"
        cacheWidth: 520
    }
    // The blur reads the poster through this texture; the poster itself is not drawn.
    ShaderEffectSource {
        id: texture
        anchors.fill: parent
        sourceItem: poster
        hideSource: true
        visible: false
    }
    GaussianBlur {
        id: blur
        objectName: "heroBlur"
        anchors.fill: parent
        scale: 1.4
        source: texture
        deviation: 28
        // Three deviations either side in 33 taps: a dense kernel would cost 169 taps a pixel in
        // each pass. The poster does not move, so the result is kept.
        radius: 84
        samples: 33
        cached: true
        transparentBorder: false
    }
}
