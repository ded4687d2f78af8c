pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// What the metadata service tells of a title the library does not have: its name and year, its
// rating, its overview. No buttons; it closes the usual way.
SheetFrame {
    id: root
    objectName: "discoverAbout"

    property string heading
    property string rating
    property string overview

    contentItem: Column {
        spacing: 0

        Text {
            objectName: "aboutHeading"
            width: root.availableWidth
            text: root.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: Theme.display
            font.weight: Font.ExtraBold
        }
        Text {
            objectName: "aboutRating"
            visible: root.rating !== ""
            topPadding: 4
            text: root.rating
            font.pixelSize: Theme.caption
            textFormat: Text.PlainText
            color: Theme.muted
        }
        Text {
            objectName: "aboutOverview"
            width: root.availableWidth
            topPadding: 10
            text: root.overview
            font.pixelSize: Theme.caption
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.45
            color: Theme.text
        }
        Text {
            objectName: "aboutNotMine"
            topPadding: 12
            text: qsTr("Not in your library")
            textFormat: Text.PlainText
            color: Theme.muted
            font.bold: true
        }
    }
}
