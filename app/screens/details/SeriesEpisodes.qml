pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The Episodes tab of a series page: the season chips, the season's summary with its mark button,
// and one row per episode of the shown season. A row plays its episode; a long press flips its
// watched mark.
Column {
    id: root

    required property SeriesModel series

    topPadding: 8
    spacing: 8

    Text {
        objectName: "episodesNote"
        width: parent.width
        visible: text !== ""
        text: root.series.episodesNote
        font.pixelSize: Theme.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.muted
    }

    ChipRow {
        objectName: "seasonChips"
        width: parent.width
        height: implicitHeight
        visible: root.series.seasonLabels.length > 0
        labels: root.series.seasonLabels
        selected: root.series.seasonIndex
        onSelect: index => root.series.chooseSeason(index)
    }

    Item {
        width: parent.width
        height: markButton.implicitHeight
        visible: root.series.summary !== ""

        Text {
            objectName: "summary"
            anchors.left: parent.left
            anchors.right: markButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.series.summary
            font.pixelSize: Theme.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.muted
        }
        ThemeButton {
            id: markButton
            objectName: "markSeason"
            anchors.right: parent.right
            kind: ThemeButton.Kind.Text
            text: root.series.seasonWatched ? qsTr("Mark season not watched") : qsTr("Mark season watched")
            icon.name: root.series.seasonWatched ? "visibility_off" : "check_circle_outline"
            onClicked: root.series.markSeason()
        }
    }

    Repeater {
        // Built again only when the shown season changes; marks and stripes follow in place.
        model: root.series.tab === 0 ? root.series.rows.length : 0

        SeriesEpisodeRow {
            required property int index
            width: root.width
            row: root.series.rows[index] || ({})
            onPlay: entry => root.series.playEntry(entry)
            onFlip: entry => root.series.flipWatched(entry)
        }
    }
}
