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
    // The sections whose own page has landed.
    readonly property var built: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]

    Repeater {
        model: root.section === 0 ? 1 : 0

        SourcePage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 1 ? 1 : 0

        PlaybackPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 2 ? 1 : 0

        SubtitlesPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 3 ? 1 : 0

        AppearancePage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 4 ? 1 : 0

        LibraryPage {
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
        model: root.section === 6 ? 1 : 0

        RemindersPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 7 ? 1 : 0

        ProfilesPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 8 ? 1 : 0

        NetworkPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 9 ? 1 : 0

        DataPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.section === 10 ? 1 : 0

        AboutPage {
            width: root.width
            height: root.height
        }
    }

    Repeater {
        model: root.built.indexOf(root.section) < 0 ? 1 : 0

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
