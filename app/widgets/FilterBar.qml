pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The bar over a list: the filter field, the chip that counts the filters in force and opens
// the sheet, and while the filter is on a button that clears it. Behaviour in FilterBarModel;
// ChannelFilterBar and VodFilterBar name the list.
Item {
    id: root

    // AppState is the state singleton's name in QML, so the object comes typed as QtObject.
    required property AppState appState
    property string list: "live"
    property string noun
    // How many items the list under the bar shows now.
    property int count
    property alias typingWait: bar.typingWait
    readonly property FilterBarModel model: bar
    readonly property TvTextField field: filterField
    readonly property FocusSurface chip: filtersChip
    readonly property FocusSurface clearButton: clearFilters
    readonly property FocusSurface voiceButton: microphone

    readonly property bool tv: TvScope.tv
    readonly property color quietFill: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)

    implicitWidth: 720
    implicitHeight: 8 + Math.max(filterField.height, filtersChip.height) + 4

    FilterBarModel {
        id: bar
        app: root.appState
        list: root.list
        noun: root.noun
        count: root.count
    }

    TvTextField {
        id: filterField
        objectName: "filterField"
        x: 12
        y: 8 + (root.implicitHeight - 12 - height) / 2
        width: microphone.x - 6 - x
        height: root.tv ? 48 : 42
        text: bar.fieldText
        boxRadius: 24
        boxColor: root.quietFill
        startInset: 14 + 20 + 10
        endInset: countLabel.visible ? countLabel.implicitWidth + 28 : 16
        font: Qt.font({ pixelSize: root.tv ? Theme.heading : Theme.body })
        inputMethodHints: Qt.ImhNoPredictiveText
        onChanged: text => bar.typed(text)

        Icon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "filter_list"
            size: 20
            color: Theme.muted
        }

        Text {
            objectName: "hint"
            anchors.verticalCenter: parent.verticalCenter
            x: filterField.startInset
            width: filterField.width - filterField.startInset - filterField.endInset
            visible: filterField.text === ""
            text: bar.hint
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: filterField.font.pixelSize
            color: Theme.muted
        }

        Text {
            id: countLabel
            objectName: "count"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.on
            text: bar.countText
            textFormat: Text.PlainText
            font.pixelSize: filterField.font.pixelSize
            font.weight: 700
            color: Theme.muted
        }
    }

    VoiceButton {
        id: microphone
        objectName: "voiceButton"
        x: filtersChip.x - 6 - width
        y: filtersChip.y + (filtersChip.height - height) / 2
        names: bar
        onText: words => bar.applySpoken(words)
    }

    FocusSurface {
        id: filtersChip
        objectName: "filtersChip"
        readonly property real padH: root.tv ? 18 : 14
        readonly property real padV: root.tv ? 12 : 10
        readonly property color ink: bar.on ? Theme.onAccent : Theme.text

        x: (clearFilters.visible ? clearFilters.x - 6 : root.width - 12) - width
        y: 8
        width: chipRow.implicitWidth + 2 * padH + 2 * frameWidth
        height: Math.max(filterField.height, chipRow.implicitHeight + 2 * padV + 2 * frameWidth)
        radius: 24
        label: bar.chipLabel
        onTap: bar.openSheet(filtersChip)

        Rectangle {
            objectName: "chipFill"
            anchors.fill: parent
            radius: filtersChip.clipRadius
            color: bar.on ? Theme.accent : root.quietFill

            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "tune"
                    size: 18
                    color: filtersChip.ink
                }
                Text {
                    objectName: "chipText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.chipText
                    textFormat: Text.PlainText
                    font.pixelSize: root.tv ? Theme.heading : Theme.body
                    font.weight: 700
                    color: filtersChip.ink
                }
            }
        }
    }

    FocusSurface {
        id: clearFilters
        objectName: "clearButton"
        x: root.width - 12 - width
        y: filtersChip.y + (filtersChip.height - height) / 2
        width: 40 + 2 * frameWidth
        height: width
        radius: width / 2
        visible: bar.on
        label: qsTr("Clear filters")
        onTap: bar.clear()

        Icon {
            anchors.centerIn: parent
            name: "close"
            size: 22
            color: Theme.muted
        }

        T.ToolTip {
            visible: clearFilters.hovered
            delay: 600
            text: clearFilters.label
            contentItem: Text {
                text: clearFilters.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.text
            }
            background: Rectangle {
                radius: 6
                color: Theme.surfaceHi
            }
        }
    }
}
