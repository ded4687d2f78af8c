pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One episode of a series page: its number or a watched check, the title with a "NEW" badge, the
// running time and plot, and how much of it was watched. The face stays the same when focused;
// the surface draws the focus.
FocusSurface {
    id: root

    // {entry, number, title, watched, fresh, line, hasProgress, progress, label}
    property var row: ({})

    signal play(int entry)
    signal flip(int entry)

    objectName: "episode_" + (row.number !== undefined ? row.number : "")
    height: face.implicitHeight + 2 * frameWidth
    radius: 12
    autofocus: false
    label: row.label || ""
    onTap: root.play(root.row.entry)
    onLongPress: root.flip(root.row.entry)

    Rectangle {
        id: face
        anchors.fill: parent
        implicitHeight: content.implicitHeight + 24
        radius: root.clipRadius
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.06)

        Row {
            id: content
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12

            Item {
                width: 34
                height: Math.max(number.implicitHeight, check.height)
                anchors.verticalCenter: parent.verticalCenter

                Icon {
                    id: check
                    objectName: "watchedCheck"
                    anchors.centerIn: parent
                    visible: root.row.watched === true
                    name: "check_circle"
                    color: Theme.accent
                }
                Text {
                    id: number
                    objectName: "number"
                    anchors.centerIn: parent
                    visible: root.row.watched !== true
                    text: root.row.number !== undefined ? String(root.row.number) : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.heading
                    font.weight: Font.ExtraBold
                    color: Theme.muted
                }
            }

            Column {
                width: content.width - 34 - play.width - 2 * content.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Row {
                    width: parent.width
                    spacing: 8

                    Text {
                        objectName: "episodeTitle"
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                        text: root.row.title || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.heading
                        font.weight: Font.Bold
                        color: root.row.watched === true ? Theme.muted : Theme.text
                    }
                    Rectangle {
                        id: badge
                        objectName: "newBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.row.fresh === true
                        width: badgeText.implicitWidth + 10
                        height: badgeText.implicitHeight + 4
                        radius: 4
                        color: Theme.accent

                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: qsTr("NEW")
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.caption
                            font.weight: Font.ExtraBold
                            color: Theme.onAccent
                        }
                    }
                }
                Text {
                    objectName: "episodeLine"
                    width: parent.width
                    visible: text !== ""
                    text: root.row.line || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: Theme.label
                    color: Theme.muted
                }
                ProgressStripe {
                    objectName: "episodeProgress"
                    width: parent.width
                    visible: root.row.hasProgress === true
                    fraction: root.row.progress || 0
                }
            }

            Icon {
                id: play
                anchors.verticalCenter: parent.verticalCenter
                name: "play_circle_outline"
                color: Theme.accent
            }
        }
    }
}
