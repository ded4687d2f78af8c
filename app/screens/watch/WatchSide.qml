pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The watch page's side panel (WatchSideModel). For a film or an episode: the series' episodes
// of the chosen season under "Episodes" with the season picker, then "More like this". For a
// live channel: "Channels", numbered by their place in the whole list. Rows change in place (the
// playing mark moves, progress grows), so each row's binding reads the panel's revision in a way
// the compiled bindings cannot drop, as they did the left side of a comma.
Column {
    id: root

    required property WatchScreenModel watch
    readonly property WatchSideModel side: panel

    spacing: 10

    WatchSideModel {
        id: panel
        watch: root.watch
    }

    // Episodes
    Item {
        objectName: "episodesHeading"
        width: root.width
        height: 40
        visible: !root.watch.live && panel.hasEpisodes

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Episodes")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.heading
            font.bold: true
        }
        FocusSurface {
            id: picker
            objectName: "seasonPicker"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: panel.seasons.length >= 2
            width: pickerRow.implicitWidth + 20 + 2 * frameWidth
            height: 34 + 2 * frameWidth
            radius: 10
            autofocus: false
            label: panel.seasons[panel.seasonIndex] || ""
            onTap: seasonMenu.open()

            Row {
                id: pickerRow
                anchors.centerIn: parent
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: picker.label
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.body
                    font.weight: Font.DemiBold
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_drop_down"
                    size: 22
                    color: Theme.text
                }
            }
        }
        WatchPickMenu {
            id: seasonMenu
            objectName: "seasonMenu"
            width: 180
            anchorX: parent.width - width
            anchorY: parent.height + 2
            rows: panel.seasons
            current: panel.seasonIndex
            onPicked: index => panel.chooseSeason(index)
        }
    }
    Repeater {
        model: root.watch.live ? 0 : panel.episodeCount

        WatchEpisodeTile {
            id: episode
            required property int index
            objectName: "episode_" + index
            width: root.width
            entry: panel.revision >= 0 ? panel.episodeAt(index) : ({})
            onTap: panel.playEpisode(episode.index)
        }
    }
    Item {
        width: 1
        height: 8
        visible: !root.watch.live && panel.hasEpisodes
    }

    // More like this
    Text {
        visible: !root.watch.live
        text: qsTr("More like this")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.heading
        font.bold: true
    }
    Repeater {
        model: root.watch.live ? 0 : panel.relatedCount

        WatchRelatedTile {
            id: related
            required property int index
            objectName: "related_" + index
            width: root.width
            entry: panel.revision >= 0 ? panel.relatedAt(index) : ({})
            onTap: panel.openRelated(related.index)
        }
    }

    // Channels
    Text {
        visible: root.watch.live
        text: qsTr("Channels")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.heading
        font.bold: true
    }
    Repeater {
        model: root.watch.live ? panel.channelCount : 0

        WatchChannelTile {
            id: channel
            required property int index
            objectName: "channel_" + index
            width: root.width
            entry: panel.revision >= 0 ? panel.channelAt(index) : ({})
            onTap: panel.tune(channel.index)
        }
    }

    Text {
        objectName: "nothingElse"
        width: root.width
        visible: root.watch.live ? panel.channelCount === 0 : panel.relatedCount === 0
        text: qsTr("Nothing else in this category.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.muted
        font.pixelSize: Theme.body
    }
}
