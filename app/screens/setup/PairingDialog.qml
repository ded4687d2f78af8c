pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brintle

// "Set up from your phone" (behaviour in PairingDialogModel): the phone page's address as a QR
// code and as text, the PIN and three steps, while the session runs. Cancel has the first focus,
// so a remote's select key cancels; a click outside does not close it.
DialogFrame {
    id: root
    objectName: "pairingDialog"

    required property PairingDialogModel pairing

    // The phone page's own colours, the same in every palette: the steps match what the phone shows.
    readonly property color pageAccent: "#ff3d71"
    readonly property color amber: "#ffb02e"
    readonly property color grey: "#8c8ca1"

    title: qsTr("Set up from your phone")
    closePolicy: T.Popup.NoAutoClose
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
    onClosed: root.pairing.dialogClosed()

    Connections {
        target: root.pairing
        function onCloseRequested() {
            root.close()
        }
    }

    component Step: Row {
        id: step

        required property int number
        default property alias content: body.data

        spacing: 12

        Rectangle {
            width: 26
            height: 26
            radius: 13
            color: root.pageAccent

            Text {
                anchors.centerIn: parent
                text: step.number.toString()
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                font.weight: 800
                color: "black"
            }
        }
        Item {
            id: body
            width: 592 - 210 - 24 - 26 - step.spacing
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }

    Item {
        objectName: "content"
        // The dialog is 640 wide with its padding.
        implicitWidth: 592
        implicitHeight: root.pairing.phase === PairingDialogModel.Running ? running.implicitHeight
                      : root.pairing.phase === PairingDialogModel.Failed ? failed.implicitHeight
                      : starting.height

        Text {
            id: failed
            objectName: "failed"
            width: parent.width
            visible: root.pairing.phase === PairingDialogModel.Failed
            text: qsTr("This device has no home-network address to share. Connect it to your Wi-Fi or Ethernet and try again, or type the login here.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.text
        }

        Item {
            id: starting
            objectName: "starting"
            visible: root.pairing.phase === PairingDialogModel.Starting
            width: parent.width
            height: spinner.height + 48

            BusyIndicator {
                id: spinner
                anchors.centerIn: parent
                running: starting.visible
            }
        }

        Row {
            id: running
            objectName: "running"
            visible: root.pairing.phase === PairingDialogModel.Running
            spacing: 24

            Rectangle {
                objectName: "qrPanel"
                width: 210
                height: 210
                radius: 12
                color: "white"

                QrCode {
                    objectName: "qr"
                    x: 10
                    y: 10
                    width: 190
                    height: 190
                    margin: 10
                    text: root.pairing.url
                }
            }

            Column {
                spacing: 14

                Step {
                    number: 1

                    Column {
                        width: parent.width

                        Text {
                            width: parent.width
                            // The sentence ends in a line break; the address stands on the next line.
                            text: qsTr("On your phone (same Wi-Fi) scan the code or open\n").trim()
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.body
                            color: Theme.text
                        }
                        Text {
                            objectName: "url"
                            width: parent.width
                            text: root.pairing.url
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAnywhere
                            font.pixelSize: Theme.body
                            font.bold: true
                            color: root.amber
                        }
                    }
                }
                Step {
                    number: 2

                    Row {
                        Text {
                            anchors.baseline: pin.baseline
                            text: qsTr("Enter the PIN  ")
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.body
                            color: Theme.text
                        }
                        Text {
                            id: pin
                            objectName: "pin"
                            text: root.pairing.pin
                            textFormat: Text.PlainText
                            font.pixelSize: 26
                            font.weight: 800
                            font.letterSpacing: 6
                            color: Theme.text
                        }
                    }
                }
                Step {
                    number: 3

                    Text {
                        width: parent.width
                        text: qsTr("Fill in your login and tap Send to TV.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.body
                        color: Theme.text
                    }
                }
                Text {
                    objectName: "note"
                    width: 592 - 210 - 24
                    text: qsTr("Your login travels over your home network only.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: root.grey
                }
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: cancel
            objectName: "cancel"
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.close()
        }
    }
}
