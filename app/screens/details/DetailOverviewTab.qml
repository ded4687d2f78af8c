pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The Overview tab of a title's page: the plot, the genres, and who made it under a heading.
Column {
    id: root

    property string plot
    property var genres: []
    // "Directed by" or "Created by", and the names.
    property string creditHeading
    property string credits

    topPadding: 8

    Text {
        objectName: "plot"
        width: parent.width
        text: root.plot
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.heading
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.45
        color: Theme.text
    }
    DetailsHeading {
        visible: root.genres.length > 0
        text: qsTr("Genres")
    }
    MetaChips {
        objectName: "genreChips"
        width: parent.width
        visible: root.genres.length > 0
        chips: root.genres
    }
    DetailsHeading {
        visible: root.credits !== ""
        text: root.creditHeading
    }
    Text {
        objectName: "credits"
        width: parent.width
        visible: text !== ""
        text: root.credits
        font.pixelSize: Theme.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
    }
}
