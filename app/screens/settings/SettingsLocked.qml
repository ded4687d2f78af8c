pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The settings of a Kids profile with a PIN, until the PIN is entered: a lock, why, and two
// buttons, "Enter PIN" focused first.
FocusScope {
    id: root

    required property SettingsScreenModel model

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)

        Icon {
            objectName: "lockIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock"
            size: 56
            color: Theme.muted
        }
        Item {
            width: 1
            height: 14
        }
        Text {
            objectName: "lockTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Settings are locked")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.title
            font.weight: Font.ExtraBold
            color: Theme.text
        }
        Item {
            width: 1
            height: 6
        }
        Text {
            objectName: "lockLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This is a Kids profile. Enter the PIN to change anything.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.muted
        }
        Item {
            width: 1
            height: 22
        }
        Flow {
            id: buttons
            readonly property real rowWidth: enterPin.width + spacing + pickProfile.width
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, rowWidth)
            spacing: 12

            FocusSurface {
                id: enterPin
                objectName: "enterPin"
                width: enterRow.implicitWidth + 44 + 2 * frameWidth
                height: enterRow.implicitHeight + 28 + 2 * frameWidth
                radius: 26
                label: qsTr("Enter PIN")
                focus: true
                onTap: root.model.enterPin(enterPin)

                Rectangle {
                    anchors.fill: parent
                    radius: enterPin.clipRadius
                    color: Theme.accent
                }
                Row {
                    id: enterRow
                    anchors.centerIn: parent
                    spacing: 10

                    Icon {
                        objectName: "enterPinIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "pin"
                        size: 22
                        color: Theme.onAccent
                    }
                    Text {
                        objectName: "enterPinLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: enterPin.label
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.heading
                        font.bold: true
                        color: Theme.onAccent
                    }
                }
            }
            FocusSurface {
                id: pickProfile
                objectName: "whoIsWatching"
                width: pickRow.implicitWidth + 44 + 2 * frameWidth
                height: pickRow.implicitHeight + 28 + 2 * frameWidth
                radius: 26
                label: qsTr("Who's watching?")
                onTap: root.model.pickProfile()

                Rectangle {
                    anchors.fill: parent
                    radius: pickProfile.clipRadius
                    color: Theme.wash
                }
                Row {
                    id: pickRow
                    anchors.centerIn: parent
                    spacing: 10

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "switch_account"
                        size: 22
                        color: Theme.text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pickProfile.label
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.heading
                        font.bold: true
                        color: Theme.text
                    }
                }
            }
        }
    }
}
