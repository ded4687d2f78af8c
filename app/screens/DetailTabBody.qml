pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The body of the film page's chosen tab: the plot with genres and directors, the cast, titles
// like it, or the facts with the file and the other copies.
Column {
    id: root

    required property FilmDetailModel film

    // Overview
    Column {
        objectName: "overviewTab"
        width: root.width
        visible: root.film.tab === 0
        topPadding: 8

        Text {
            objectName: "plot"
            width: parent.width
            text: root.film.plot
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.45
            color: Theme.text
        }
        DetailsHeading {
            visible: root.film.genres.length > 0
            text: (L10n.revision, L10n.tr("Genres"))
        }
        MetaChips {
            objectName: "genreChips"
            width: parent.width
            visible: root.film.genres.length > 0
            chips: root.film.genres
        }
        DetailsHeading {
            visible: root.film.directors !== ""
            text: (L10n.revision, L10n.tr("Directed by"))
        }
        Text {
            objectName: "directors"
            width: parent.width
            visible: text !== ""
            text: root.film.directors
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }
    }

    // Cast
    Item {
        width: root.width
        height: visible ? castColumn.implicitHeight : 0
        visible: root.film.tab === 1

        Column {
            id: castColumn
            width: parent.width
            topPadding: 8

            PeopleWrap {
                objectName: "people"
                width: parent.width
                visible: root.film.people.length > 0
                people: root.film.people
            }
            Text {
                objectName: "castHint"
                width: parent.width
                visible: root.film.people.length === 0
                text: (L10n.revision, L10n.tr("No cast listed. Add a TMDB key in Settings for photos and roles."))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.muted
            }
        }
    }

    // More like this
    Item {
        width: root.width
        height: visible ? similarColumn.implicitHeight : 0
        visible: root.film.tab === 2

        Column {
            id: similarColumn
            width: parent.width
            topPadding: 8

            TitleShelf {
                objectName: "similarShelf"
                width: parent.width
                visible: root.film.similar.length > 0
                items: root.film.tab === 2 ? root.film.similar : []
                onTap: item => root.film.openTitle(item)
            }
            Text {
                objectName: "nothingSimilar"
                width: parent.width
                visible: root.film.similar.length === 0
                text: (L10n.revision, L10n.tr("Nothing else in this category."))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.muted
            }
        }
    }

    // Details
    Column {
        objectName: "detailsTab"
        width: root.width
        visible: root.film.tab === 3

        DetailsHeading {
            text: (L10n.revision, L10n.tr("Facts"))
        }
        FactsTable {
            objectName: "facts"
            width: parent.width
            rows: root.film.facts
        }
        DetailsHeading {
            objectName: "fileHeading"
            visible: root.film.hasFile
            text: (L10n.revision, L10n.tr("The file"))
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
            text: (L10n.revision, L10n.tr("Other copies in your library"))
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
                        font.pixelSize: 13
                        color: Theme.muted
                    }
                }
            }
        }
    }
}
