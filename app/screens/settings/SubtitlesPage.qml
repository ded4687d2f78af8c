pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Subtitles" page (behaviour in SubtitlesPageModel): a preview drawn as the player draws
// subtitles, at the settings screen's smaller scale, then size, distance from the bottom, colour,
// bold and the box. Sliders store every step, so the preview follows them as they move.
Flickable {
    id: root
    objectName: "subtitlesPage"

    readonly property SubtitlesPageModel model: SubtitlesPageModel {
        settings: SettingsState
    }
    readonly property SubtitleLook look: SubtitleLook {
        settings: SettingsState
        sizeFactor: 0.6
        // Wide enough for the largest stored size, not only the slider's.
        minPixels: 6
        maxPixels: 60
    }

    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        SettingsHeader {
            width: parent.width
            text: "Preview"
        }
        Item {
            width: parent.width
            height: 110 + 16

            Rectangle {
                objectName: "preview"
                x: 16
                y: 8
                width: parent.width - 32
                height: 110
                radius: 12
                color: Theme.surfaceHi
                clip: true

                Rectangle {
                    objectName: "previewBox"
                    anchors.centerIn: sample
                    width: Math.min(sample.contentWidth + 12, parent.width)
                    height: sample.contentHeight
                    radius: 4
                    color: root.look.boxColor
                }
                Text {
                    id: sample
                    objectName: "previewText"
                    anchors.centerIn: parent
                    width: parent.width - 24
                    text: qsTr("The quick brown fox jumps over the lazy dog")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: root.look.color
                    font.pixelSize: root.look.pixelSize
                    font.weight: root.look.weight
                }
            }
        }
        SliderRow {
            objectName: "subSize"
            width: parent.width
            icon: "format_size"
            title: "Size"
            value: SettingsState.subSize
            from: 20
            to: 64
            divisions: 22
            valueText: Math.round(SettingsState.subSize).toString()
            onMoved: value => root.model.set("subSize", value)
        }
        SliderRow {
            objectName: "subBottom"
            width: parent.width
            icon: "vertical_align_bottom"
            title: "Distance from bottom"
            value: SettingsState.subBottom
            from: 0
            to: 160
            divisions: 16
            valueText: Math.round(SettingsState.subBottom) + " px"
            onMoved: value => root.model.set("subBottom", value)
        }
        SettingsRow {
            objectName: "subColor"
            width: parent.width
            icon: "palette"
            title: qsTr("Color")
            trailing: Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Repeater {
                    model: root.model.colors

                    FocusSurface {
                        id: dot
                        required property var modelData
                        required property int index
                        readonly property bool chosen: root.look.argb === dot.modelData.argb
                        objectName: "color" + index
                        width: 28 + 2 * frameWidth
                        height: width
                        radius: width / 2
                        label: dot.modelData.name
                        onTap: root.model.set("subColor", dot.modelData.argb)

                        Rectangle {
                            anchors.centerIn: parent
                            width: 28
                            height: 28
                            radius: 14
                            color: dot.modelData.color
                        }
                        Icon {
                            objectName: "check"
                            anchors.centerIn: parent
                            visible: dot.chosen
                            name: "check"
                            size: 16
                            color: "black"
                        }
                    }
                }
            }
        }
        SwitchRow {
            objectName: "subBold"
            width: parent.width
            icon: "format_bold"
            title: qsTr("Bold")
            checked: SettingsState.subBold
            onToggled: checked => root.model.set("subBold", checked)
        }
        SwitchRow {
            objectName: "subBg"
            width: parent.width
            icon: "crop_square"
            title: qsTr("Background box")
            checked: SettingsState.subBackground
            onToggled: checked => root.model.set("subBg", checked)
        }
    }
}
