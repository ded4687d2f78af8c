pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The page of one settings section. A section whose own page has not landed yet shows a
// placeholder naming the section.
Item {
    id: root

    required property int section
    // Translated.
    property string title
    property string subtitle

    Repeater {
        model: root.section === 0 ? 1 : 0

        SourcePage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 5 ? 1 : 0

        SyncPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 0 || root.section === 5 ? 0 : 1

        Flickable {
            id: page
            width: root.width
            height: root.height
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                objectName: "sectionPlaceholder"
                x: 24
                y: 24
                width: page.width - 48
                spacing: 6

                Text {
                    objectName: "sectionTitle"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.title
                    font.weight: Font.Bold
                    color: Theme.text
                }
                Text {
                    objectName: "sectionSubtitle"
                    width: parent.width
                    text: root.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.body
                    color: Theme.muted
                }
            }
        }
    }
}
