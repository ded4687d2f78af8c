pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The body of the film page's chosen tab: the plot with genres and directors, the cast, titles
// like it, or the facts with the file and the other copies.
Column {
    id: root

    required property FilmDetailModel film

    // Overview
    DetailOverviewTab {
        objectName: "overviewTab"
        width: root.width
        visible: root.film.tab === 0
        plot: root.film.plot
        genres: root.film.genres
        creditHeading: qsTr("Directed by")
        credits: root.film.directors
    }

    // Cast
    Item {
        width: root.width
        height: visible ? cast.implicitHeight : 0
        visible: root.film.tab === 1

        DetailCastTab {
            id: cast
            width: parent.width
            people: root.film.people
        }
    }

    // More like this
    Item {
        width: root.width
        height: visible ? similarTab.implicitHeight : 0
        visible: root.film.tab === 2

        DetailSimilarTab {
            id: similarTab
            width: parent.width
            items: root.film.similar
            shown: root.film.tab === 2
            onOpen: item => root.film.openTitle(item)
        }
    }

    // Details
    Column {
        objectName: "detailsTab"
        width: root.width
        visible: root.film.tab === 3

        DetailsHeading {
            text: qsTr("Facts")
        }
        FactsTable {
            objectName: "facts"
            width: parent.width
            rows: root.film.facts
        }
        DetailsHeading {
            objectName: "fileHeading"
            visible: root.film.hasFile
            text: qsTr("The file")
        }
        FactsTable {
            objectName: "fileFacts"
            width: parent.width
            visible: root.film.hasFile
            rows: root.film.fileFacts
        }
        DetailsHeading {
            objectName: "copiesHeading"
            visible: root.film.copies.length > 0
            text: qsTr("Other copies in your library")
        }
        Repeater {
            model: root.film.tab === 3 ? root.film.copies : []

            FocusSurface {
                id: row
                required property int index
                required property var modelData
                objectName: "copy_" + index
                width: root.width
                height: 64 + 2 * frameWidth
                radius: 10
                autofocus: false
                label: modelData.title
                onTap: root.film.openCopy(row.index)

                Icon {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "movie"
                    color: Theme.accent
                }
                Column {
                    x: 56
                    width: parent.width - 72
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "copyTitle"
                        width: parent.width
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Text {
                        objectName: "copySubtitle"
                        width: parent.width
                        text: row.modelData.subtitle
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.pixelSize: Theme.label
                        color: Theme.muted
                    }
                }
            }
        }
    }
}
