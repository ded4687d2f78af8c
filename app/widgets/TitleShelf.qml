pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A grid of titles inside a page's own scrolling column (it does not scroll itself): as many
// columns as tiles of at most 150 × the poster scale fit, 12 apart, posters at 2 : 3. It is built
// again whenever the state announces a change.
Grid {
    id: root

    // MediaItemPtrs from an item list.
    property var items: []
    readonly property real posterScale: SettingsState ? SettingsState.posterScale : 1
    readonly property int count: columns > 0 ? columns : 1
    readonly property real tileWidth: Math.max(0, (width - 12 * (count - 1)) / count)

    signal tap(var item)

    columns: DetailsKit.shelfColumns(width, posterScale)
    spacing: 12

    Repeater {
        // Any change of the state or the settings builds the tiles again.
        model: (AppState ? AppState.generation : 0) >= 0 && root.posterScale > 0 ? root.items.slice() : []

        FocusSurface {
            id: tile
            required property var modelData
            readonly property string picture: DetailsKit.pictureOf(modelData)

            width: root.tileWidth
            height: width * 3 / 2
            radius: 10
            autofocus: false
            label: DetailsKit.nameOf(modelData)
            onTap: root.tap(tile.modelData)

            Rectangle {
                anchors.fill: parent
                color: Theme.surfaceHi
            }
            NetImage {
                anchors.fill: parent
                visible: tile.picture !== ""
                url: tile.picture
                fit: "cover"
                cacheWidth: 520
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: caption.implicitHeight + 20
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.87) }
                }
                Text {
                    id: caption
                    objectName: "tileName"
                    x: 6
                    y: 14
                    width: parent.width - 12
                    text: tile.label
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: Theme.caption
                    font.weight: 600
                    color: "white"
                }
            }
        }
    }
}
