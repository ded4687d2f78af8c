pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The channel filter bar over a few channel rows, on the TV canvas as the application root lays
// it out, with the popup layer the sheet opens in. For pictures of the bar and its sheet.
Item {
    id: scene

    // AppState is the state singleton's name in QML, so the object comes typed as QtObject.
    required property QtObject appState
    property bool tv: false
    property int count: 0
    readonly property alias bar: bar

    width: 1280
    height: 720

    TvCanvas {
        anchors.fill: parent
        active: scene.tv
        canvasWidth: 1280

        Rectangle {
            anchors.fill: parent
            color: Theme.bg
        }

        Column {
            width: parent.width
            spacing: 8

            ChannelFilterBar {
                id: bar
                width: parent.width
                appState: scene.appState
                count: scene.count
            }

            Repeater {
                model: 6

                delegate: Rectangle {
                    required property int index
                    x: 12
                    width: parent.width - 24
                    height: 56
                    radius: 12
                    color: Theme.surface

                    Text {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Channel " + (parent.index + 1)
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Theme.text
                    }
                }
            }
        }

        PopupLayer {
            anchors.fill: parent
        }
    }
}
