pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The PIN keypad (see askPin and askNewPin): the title, an optional hint, four dots, the last
// refusal and the keys. "1" is focused first; the keyboard's digits and Backspace type too.
DialogFrame {
    id: root

    required property PinPadModel pad

    title: pad.title
    onOpened: (keys.itemAt(0) as Item).forceActiveFocus(Qt.TabFocusReason)

    Connections {
        target: root.pad
        function onAccepted(pin: string) {
            root.answer = pin
            root.close()
        }
    }

    header: Text {
        objectName: "title"
        text: root.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        padding: 24
        bottomPadding: 8
        wrapMode: Text.Wrap
        font.pixelSize: Theme.title
        font.weight: Font.DemiBold
        color: Theme.text
    }

    Column {
        objectName: "pinPad"
        width: 280
        focus: true

        Keys.onPressed: event => {
            event.accepted = root.pad.key(event.key, event.text)
        }

        Text {
            objectName: "hint"
            width: parent.width
            visible: root.pad.hint !== ""
            bottomPadding: 10
            text: root.pad.hint
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.label
            color: Theme.muted
        }

        Row {
            objectName: "dots"
            anchors.horizontalCenter: parent.horizontalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: root.pad.dotsLabel

            Repeater {
                model: 4

                Item {
                    id: dot
                    required property int index
                    width: 32
                    height: 36

                    Rectangle {
                        objectName: "dot" + dot.index
                        readonly property bool filled: dot.index < root.pad.count
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 8
                        border.width: 2
                        border.color: filled ? Theme.accent : Theme.muted
                        color: filled ? Theme.accent : "transparent"
                    }
                }
            }
        }

        Text {
            objectName: "error"
            width: parent.width
            height: 22
            text: root.pad.error
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Theme.body
            font.weight: 600
            color: Theme.accent2
        }

        Item {
            width: 1
            height: 6
        }

        Grid {
            objectName: "keys"
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: 8

            Repeater {
                id: keys
                // Digits as themselves; -1 is Cancel, -2 Delete.
                model: [1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0, -2]

                FocusSurface {
                    id: key
                    required property int modelData
                    objectName: "key" + (key.modelData >= 0 ? key.modelData : key.modelData === -1 ? "Cancel" : "Delete")
                    width: 56 * 1.45 + 2 * key.frameWidth
                    height: 56 + 2 * key.frameWidth
                    radius: 30
                    label: key.modelData >= 0 ? "Digit " + key.modelData
                           : qsTr(key.modelData === -1 ? "Cancel" : "Delete")
                    onTap: {
                        if (key.modelData >= 0)
                            root.pad.type(key.modelData)
                        else if (key.modelData === -1)
                            root.close()
                        else
                            root.pad.remove()
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: key.clipRadius
                        color: Theme.wash

                        Text {
                            anchors.centerIn: parent
                            visible: key.modelData >= 0
                            text: key.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.title
                            font.weight: 700
                            color: Theme.text
                        }
                        Icon {
                            anchors.centerIn: parent
                            visible: key.modelData < 0
                            name: key.modelData === -1 ? "close" : "backspace"
                            size: 24
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }
}
