pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The watch page over WatchScreenModel: a 16:9 stage playing the item with its spinner, error
// banner, up-next card and notice chip, and the title under it. While the full-screen player
// has borrowed the engine the stage stays empty. Back leaves.
Rectangle {
    id: root

    // What the routing handed over, and the page's name as the other pages carry it.
    property var args: ({})
    readonly property string page: "WatchScreen"
    readonly property WatchScreenModel model: watch

    color: Theme.bg
    focus: true
    Keys.onEscapePressed: if (StackView.view && StackView.view.currentItem === root) StackView.view.pop()

    WatchScreenModel {
        id: watch
        view: root
    }

    Component.onCompleted: {
        watch.startWithArgs(root.args)
        root.forceActiveFocus()
    }
    Component.onDestruction: watch.close()
    StackView.onActivated: watch.activated()

    Rectangle {
        id: stage
        objectName: "watchStage"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 24
        width: Math.min(parent.width - 48, (parent.height - 120) * 16 / 9)
        height: width * 9 / 16
        color: "black"
        clip: true

        VideoOutput {
            objectName: "watchVideo"
            anchors.fill: parent
            engine: watch.engine
        }

        MouseArea {
            anchors.fill: parent
            onClicked: watch.togglePlay()
            onDoubleClicked: watch.fullScreen()
        }

        BusyIndicator {
            objectName: "watchSpinner"
            anchors.centerIn: parent
            running: watch.spinner
            visible: watch.spinner
        }

        Column {
            objectName: "watchError"
            visible: watch.error !== ""
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            spacing: 8

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 40
                color: "#FF3D71"
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: L10n.revision >= 0 ? L10n.tr("This did not play.") : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            Text {
                objectName: "watchErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: watch.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 5
                elide: Text.ElideRight
                color: "#C8C8D4"
                font.pixelSize: 14
            }
        }

        Rectangle {
            objectName: "watchUpNext"
            visible: watch.upNext !== ""
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            width: Math.min(300, parent.width - 32)
            height: upNextColumn.implicitHeight + 24
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.8)

            Column {
                id: upNextColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                Text {
                    width: parent.width
                    text: L10n.revision >= 0 ? L10n.trf("Next episode in {n}", {n: watch.countdown}) : ""
                    textFormat: Text.PlainText
                    color: "#C8C8D4"
                    font.pixelSize: 13
                }
                Text {
                    width: parent.width
                    text: watch.upNext
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
                Row {
                    spacing: 8
                    ThemeButton {
                        objectName: "watchPlayNow"
                        text: L10n.revision >= 0 ? L10n.tr("Play now") : ""
                        kind: ThemeButton.Kind.Filled
                        onClicked: watch.playUpNext()
                    }
                    ThemeButton {
                        objectName: "watchCancelNext"
                        text: L10n.revision >= 0 ? L10n.tr("Cancel") : ""
                        kind: ThemeButton.Kind.Text
                        onClicked: watch.cancelUpNext()
                    }
                }
            }
        }

        Rectangle {
            objectName: "watchToast"
            visible: watch.toast !== ""
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 16
            width: Math.min(toastText.implicitWidth + 24, parent.width - 32)
            height: toastText.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.75)

            Text {
                id: toastText
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                verticalAlignment: Text.AlignVCenter
                text: watch.toast
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 14
            }
        }
    }

    Text {
        objectName: "watchTitle"
        anchors.top: stage.bottom
        anchors.left: stage.left
        anchors.topMargin: 16
        width: stage.width
        text: watch.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: 24
        font.bold: true
    }
}
