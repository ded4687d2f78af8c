pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The search screen's filter panel: sort, minimum rating, the language strip with counts, and the
// category chips of the chosen kind (a hint while every kind is chosen).
Column {
    id: root

    required property SearchModel search

    spacing: 2

    ChipRow {
        objectName: "sortChips"
        width: root.width
        labels: root.search.sortLabels
        selected: root.search.sort
        onSelect: index => root.search.chooseSort(index)
    }

    ChipRow {
        objectName: "ratingChips"
        width: root.width
        labels: root.search.ratingLabels
        selected: root.search.rating
        onSelect: index => root.search.chooseRating(index)
    }

    ListView {
        objectName: "languageChips"
        width: root.width
        height: 44 + 8
        visible: count > 0
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: root.search.languages

        delegate: FocusSurface {
            id: chip

            required property var modelData

            y: (ListView.view.height - height) / 2
            width: caption.implicitWidth + 28 + 2 * frameWidth
            height: 40 + 2 * frameWidth
            radius: 20
            label: modelData.label
            onTap: root.search.toggleLanguage(modelData.code)

            Rectangle {
                anchors.fill: parent
                radius: chip.clipRadius
                color: chip.modelData.selected ? Theme.accent : Theme.wash

                Text {
                    id: caption
                    objectName: "text"
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.body
                    font.weight: chip.modelData.selected ? 700 : 500
                    color: chip.modelData.selected ? Theme.onAccent : Theme.text
                }
            }
        }
    }

    ChipRow {
        objectName: "categoryChips"
        width: root.width
        visible: root.search.categoryChips.length > 0
        labels: root.search.categoryChips
        selected: root.search.categoryChip
        onSelect: index => root.search.chooseCategory(index)
    }

    Text {
        objectName: "categoryHint"
        visible: root.search.categoryChips.length === 0
        topPadding: 6
        bottomPadding: 6
        text: qsTr("Pick Channels, Movies or Series to narrow by category.")
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.label
    }
}
