pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A live channel playing in a tile over LivePreviewModel: the placeholder (the caller's logo or
// coloured box, the children of this item) fills the tile, and the video fades in over it once
// the channel plays. `fit` is "cover" (the picture fills the tile, cut at the edges) or
// "contain" (the whole picture, bars left clear).
Item {
    id: root

    property var item
    property bool sound: false
    property string fit: "cover"
    property int delay: 600
    default property alias placeholder: placeholderBox.data
    readonly property LivePreviewModel model: preview

    clip: true

    LivePreviewModel {
        id: preview
        playback: Playback
        view: root
        item: root.item
        sound: root.sound
        delay: root.delay
    }

    Item {
        id: placeholderBox
        objectName: "placeholder"
        anchors.fill: parent
    }

    Item {
        objectName: "previewFade"
        anchors.fill: parent
        visible: preview.engine !== null
        opacity: preview.playing ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: preview.fadeMs }
        }

        VideoOutput {
            id: video
            objectName: "previewVideo"

            // The picture's own shape once known; the tile's until then.
            readonly property real aspect: preview.engine && preview.engine.videoWidth > 0
                                           && preview.engine.videoHeight > 0
                                           ? preview.engine.videoWidth / preview.engine.videoHeight
                                           : root.width / Math.max(1, root.height)
            readonly property bool wider: aspect > root.width / Math.max(1, root.height)
            readonly property bool cover: root.fit === "cover"

            anchors.centerIn: parent
            width: cover === wider ? root.height * aspect : root.width
            height: cover === wider ? root.height : root.width / aspect
            engine: preview.engine
        }
    }
}
