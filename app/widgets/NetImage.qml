pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A network picture through the picture cache, decoded `cacheWidth` pixels wide and fitted by
// `fit` ("cover", "contain" or "fill"). Nothing is drawn while it loads; when it cannot be
// loaded `fallback` is built, or nothing when there is none.
Item {
    id: root

    property string url
    property string fit: "cover"
    property Component fallback: null
    property int cacheWidth: 0
    readonly property int status: picture.status
    readonly property bool failed: url === "" || picture.status === Image.Error

    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        source: NetImages.source(root.url)
        sourceSize.width: root.cacheWidth
        // The picture cache keeps the decoded copy; Qt's own would be a second one.
        cache: false
        fillMode: root.fit === "contain" ? Image.PreserveAspectFit
                                         : root.fit === "fill" ? Image.Stretch : Image.PreserveAspectCrop
        clip: fillMode === Image.PreserveAspectCrop
        visible: status === Image.Ready
    }

    Loader {
        objectName: "fallback"
        anchors.fill: parent
        active: root.failed && root.fallback !== null
        sourceComponent: root.fallback
    }
}
