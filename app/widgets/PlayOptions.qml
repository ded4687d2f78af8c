pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// "Play options": where to start, which copy, audio, subtitles and speed for one play. The play
// button answers true; dismissing the sheet answers false.
SheetFrame {
    id: root

    required property PlayOptionsModel options

    maxWidth: 680
    maxHeightFraction: 0.9
    answer: false
    onOpened: playButton.forceActiveFocus(Qt.TabFocusReason)

    component Section: Column {
        id: section
        property string heading
        default property alias chips: flow.data
        width: parent ? parent.width : 0
        spacing: 6
        topPadding: 16

        Text {
            text: section.heading
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.caption
            font.weight: 800
            font.letterSpacing: 1.1
        }
        Flow {
            id: flow
            x: 16
            width: parent.width - 32
            spacing: 8
        }
    }

    Flickable {
        implicitWidth: root.maxWidth - root.leftPadding - root.rightPadding
        implicitHeight: content.implicitHeight + 12
        contentHeight: content.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: parent.width

            Text {
                objectName: "sheetTitle"
                text: qsTr("Play options")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.title
                font.weight: 800
            }

            Section {
                objectName: "startSection"
                visible: root.options.hasResume
                heading: qsTr("START")
                FilterChip {
                    objectName: "resumeChip"
                    caption: root.options.resumeLabel
                    chosen: root.options.fromResume
                    onTap: root.options.setFromResume(true)
                }
                FilterChip {
                    objectName: "beginningChip"
                    caption: qsTr("From the beginning")
                    chosen: !root.options.fromResume
                    onTap: root.options.setFromResume(false)
                }
            }

            Section {
                objectName: "copySection"
                visible: root.options.copies.length > 0
                heading: qsTr("COPY")
                Repeater {
                    model: root.options.copies
                    FilterChip {
                        required property int index
                        required property string modelData
                        objectName: "copyChip" + index
                        caption: modelData
                        chosen: root.options.copyIndex === index
                        onTap: root.options.pickCopy(index)
                    }
                }
            }

            Section {
                objectName: "audioSection"
                heading: qsTr("AUDIO")
                FilterChip {
                    objectName: "audioSettings"
                    caption: qsTr("As in Settings")
                    chosen: root.options.audioIndex === -1
                    onTap: root.options.pickAudio(-1)
                }
                Repeater {
                    model: root.options.languages
                    FilterChip {
                        required property int index
                        required property string modelData
                        objectName: "audioChip" + index
                        caption: modelData
                        chosen: root.options.audioIndex === index
                        onTap: root.options.pickAudio(index)
                    }
                }
            }

            Section {
                objectName: "subtitleSection"
                heading: qsTr("SUBTITLES")
                FilterChip {
                    objectName: "subtitleSettings"
                    caption: qsTr("As in Settings")
                    chosen: root.options.subtitleIndex === -2
                    onTap: root.options.pickSubtitles(-2)
                }
                FilterChip {
                    objectName: "subtitleOff"
                    caption: qsTr("Off")
                    chosen: root.options.subtitleIndex === -1
                    onTap: root.options.pickSubtitles(-1)
                }
                Repeater {
                    model: root.options.languages
                    FilterChip {
                        required property int index
                        required property string modelData
                        objectName: "subtitleChip" + index
                        caption: modelData
                        chosen: root.options.subtitleIndex === index
                        onTap: root.options.pickSubtitles(index)
                    }
                }
            }

            Section {
                objectName: "speedSection"
                heading: qsTr("SPEED")
                FilterChip {
                    objectName: "speedSettings"
                    caption: root.options.speedSettingLabel
                    chosen: root.options.speedIndex === -1
                    onTap: root.options.pickSpeed(-1)
                }
                Repeater {
                    model: root.options.speeds
                    FilterChip {
                        required property int index
                        required property string modelData
                        objectName: "speedChip" + index
                        caption: modelData
                        chosen: root.options.speedIndex === index
                        onTap: root.options.pickSpeed(index)
                    }
                }
            }

            Item { width: 1; height: 16 }

            ThemeButton {
                id: playButton
                objectName: "playButton"
                icon.name: "play_arrow"
                text: root.options.resumeHere ? qsTr("Resume") : qsTr("Play")
                onClicked: {
                    root.answer = true
                    root.close()
                }
            }
        }
    }
}
