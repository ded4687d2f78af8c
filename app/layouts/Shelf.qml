pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A titled row of poster or channel tiles; nothing at all when it has no items. Dense shelves
// have a small upper-case title and lower tiles.
Item {
    id: root

    property string title
    // MediaItemPtr values.
    property var items: []
    property bool dense: false
    property HomeModel home

    readonly property bool tv: TvScope.tv
    readonly property bool empty: items.length === 0
    // Read through posterScale, so that a new poster size sizes the row again.
    readonly property real rowHeight: home && home.posterScale > 0 ? home.rowHeight(dense, tv) : 0
    readonly property real padH: tv ? 24 : 16
    readonly property real padV: tv ? 14 : 6
    readonly property ListView row: tiles

    implicitHeight: empty ? 0 : heading.implicitHeight + 8 + rowHeight + (dense ? 8 : 16)
    visible: !empty

    Text {
        id: heading
        objectName: "shelfTitle"
        x: 16
        width: root.width - 32
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.capitalization: root.dense ? Font.AllUppercase : Font.MixedCase
        font.pixelSize: root.dense ? Theme.label : root.tv ? Theme.title : Theme.heading
        font.weight: 700
        font.letterSpacing: root.dense ? 1.4 : 0
        color: root.dense ? Theme.muted : Theme.text
    }

    ListView {
        id: tiles
        objectName: "shelfRow"
        anchors.left: parent.left
        anchors.right: parent.right
        y: heading.implicitHeight + 8
        height: root.rowHeight
        orientation: ListView.Horizontal
        leftMargin: root.padH
        rightMargin: root.padH
        spacing: root.tv ? 22 : 12
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: root.items

        delegate: MediaTile {
            id: tile

            required property var modelData

            y: root.padV
            height: root.rowHeight - 2 * root.padV
            width: height * (art.live ? 1.6 : 2 / 3)
            item: modelData
            appState: root.home ? root.home.app : null
            favorite: root.home !== null && root.home.revision >= 0 && root.home.isFavorite(modelData)
            onTap: root.home.open(tile.modelData, root.items)
            onLongPress: root.home.menu(tile, tile.modelData)
        }
    }
}
