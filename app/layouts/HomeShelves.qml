pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The marquee and control homes: one scrolling list of the hero (marquee only) and the shelves.
Flickable {
    id: root
    objectName: "homeShelves"

    property HomeModel home
    readonly property FeatureHero hero: featureHero
    readonly property Repeater shelves: shelfRepeater

    contentWidth: width
    contentHeight: column.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        y: 12
        width: root.width

        FeatureHero {
            id: featureHero
            width: column.width
            visible: root.home.hero !== undefined && root.home.hero !== null
            height: visible ? implicitHeight : 0
            home: root.home
        }

        Repeater {
            id: shelfRepeater
            model: root.home.shelves

            Shelf {
                required property var modelData

                width: column.width
                height: implicitHeight
                title: modelData.title
                items: modelData.items
                dense: modelData.dense
                home: root.home
            }
        }
    }
}
