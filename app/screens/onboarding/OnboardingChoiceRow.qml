pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One setting's choices in the onboarding: its heading and a wrapping row of chips, the
// selected one filled with the accent and checked.
Column {
    id: root

    required property OnboardingChoices choices
    property string heading

    spacing: 10

    Eyebrow {
        visible: root.heading !== ""
        text: root.heading
    }

    Flow {
        objectName: "chips_" + root.choices.key
        width: root.width
        spacing: 10

        Repeater {
            model: root.choices

            FocusSurface {
                id: chip

                required property int index
                required property string caption
                required property bool selected

                objectName: "chip_" + root.choices.key + "_" + index
                width: chipRow.implicitWidth + 36 + 2 * chip.frameWidth
                height: 44 + 2 * chip.frameWidth
                radius: 22
                label: chip.caption
                onTap: root.choices.pick(index)

                Rectangle {
                    objectName: "fill"
                    anchors.fill: parent
                    radius: chip.clipRadius
                    color: chip.selected ? Theme.accent : Theme.wash

                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6

                        Icon {
                            objectName: "check"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: chip.selected
                            name: "check"
                            size: 18
                            color: Theme.onAccent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.caption
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.body
                            font.weight: chip.selected ? 700 : 500
                            color: chip.selected ? Theme.onAccent : Theme.text
                        }
                    }
                }
            }
        }
    }
}
