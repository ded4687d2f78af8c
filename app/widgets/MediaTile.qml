pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The poster or logo tile of a catalog item: its artwork (TileArt), the name on a dark band
// along the bottom, a veil with "OFFLINE" for an offline channel and a heart for a favourite.
// Give it `tap` / `longPress` handlers like any FocusCard.
FocusCard {
    id: root

    // A MediaItemPtr from an item list.
    property var item
    property bool favorite: false
    property bool offline: false
    // The AppState that finds missing posters; none: no lookups.
    property AppState appState: null
    readonly property TileArt art: tileArt

    radius: 14
    label: tileArt.name

    TileArt {
        id: tileArt
        item: root.item
        app: root.appState
    }

    Rectangle {
        objectName: "artwork"
        anchors.fill: parent
        color: Theme.surfaceHi

        NetImage {
            id: picture
            objectName: "art"
            anchors.fill: parent
            visible: tileArt.picture !== ""
            url: tileArt.picture
            fit: tileArt.fit
            cacheWidth: tileArt.cacheWidth
        }

        // The kind's icon: no picture, or one that failed.
        Icon {
            objectName: "fallbackIcon"
            anchors.centerIn: parent
            visible: picture.failed
            name: tileArt.fallbackIcon
            size: 36
            color: Theme.muted
        }
    }

    Rectangle {
        objectName: "nameBand"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: nameText.implicitHeight + 18 + 8
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.87) }
        }

        Text {
            id: nameText
            objectName: "name"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.bottomMargin: 8
            text: tileArt.name
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: TvScope.tv ? Theme.heading : Theme.caption
            font.weight: 600
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
    }

    Rectangle {
        objectName: "veil"
        anchors.fill: parent
        visible: root.offline
        color: Qt.rgba(0, 0, 0, 0.55)

        Text {
            objectName: "offlineLabel"
            x: 6
            y: 6
            text: qsTr("OFFLINE")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.caption
            font.weight: 800
            font.letterSpacing: 1.0
        }
    }

    Icon {
        objectName: "heart"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 6
        anchors.rightMargin: 6
        visible: root.favorite
        name: "favorite"
        size: 16
        color: Theme.accent
    }
}
