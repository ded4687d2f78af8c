pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The body of the series page's chosen tab: the episodes by season, the plot with genres and
// creators, the cast, series like it, or the facts.
Column {
    id: root

    required property SeriesModel series

    SeriesEpisodes {
        objectName: "episodesTab"
        width: root.width
        visible: root.series.tab === 0
        series: root.series
    }

    DetailOverviewTab {
        objectName: "overviewTab"
        width: root.width
        visible: root.series.tab === 1
        plot: root.series.plot
        genres: root.series.genres
        creditHeading: qsTr("Created by")
        credits: root.series.creators
    }

    Item {
        width: root.width
        height: visible ? cast.implicitHeight : 0
        visible: root.series.tab === 2

        DetailCastTab {
            id: cast
            width: parent.width
            people: root.series.people
        }
    }

    Item {
        width: root.width
        height: visible ? similarTab.implicitHeight : 0
        visible: root.series.tab === 3

        DetailSimilarTab {
            id: similarTab
            width: parent.width
            items: root.series.tab === 3 ? root.series.similar : []
            shown: root.series.tab === 3
            onOpen: item => root.series.openTitle(item)
        }
    }

    Column {
        objectName: "detailsTab"
        width: root.width
        visible: root.series.tab === 4

        DetailsHeading {
            text: qsTr("Facts")
        }
        FactsTable {
            objectName: "facts"
            width: parent.width
            rows: root.series.tab === 4 ? root.series.facts : []
        }
    }
}
