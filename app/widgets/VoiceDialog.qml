pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The listening dialog (see askByVoice): what is heard while the user speaks, or why listening
// failed. A click outside does not close it; Back and Escape do, with nothing.
DialogFrame {
    id: root

    required property VoiceDialogModel voice

    answer: ""
    closePolicy: T.Popup.NoAutoClose
    onOpened: {
        (root.voice.failed ? close_ : done).forceActiveFocus(Qt.TabFocusReason)
        root.voice.begin()
    }

    Connections {
        target: root.voice
        function onFinished(text: string) {
            root.answer = text
            root.close()
        }
        function onErrorChanged() {
            if (root.voice.failed)
                close_.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    header: Row {
        objectName: "titleRow"
        padding: 24
        bottomPadding: 8
        spacing: 10

        Icon {
            objectName: "mic"
            anchors.verticalCenter: parent.verticalCenter
            name: root.voice.failed ? "mic_off" : "mic"
            size: 28
            color: root.voice.failed ? Theme.muted : Theme.accent
        }
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(root.voice.failed ? "Voice search" : "Listening…")
            textFormat: Text.PlainText
            font.pixelSize: Theme.title
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }

    Item {
        implicitWidth: 420
        implicitHeight: message.implicitHeight

        Text {
            id: message
            objectName: "message"
            readonly property bool words: !root.voice.failed && root.voice.heard !== ""
            width: parent.width
            text: root.voice.failed ? root.voice.error
                  : words ? root.voice.heard
                  : qsTr("Say a title or a channel name.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: words ? Theme.title : Theme.heading
            color: root.voice.failed ? Theme.muted : Theme.text
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 24

        ThemeButton {
            id: done
            objectName: "done"
            visible: !root.voice.failed
            text: qsTr("Done")
            kind: ThemeButton.Kind.Filled
            onClicked: root.voice.pressDone()
        }
        ThemeButton {
            objectName: "cancel"
            visible: !root.voice.failed
            text: qsTr("Cancel")
            kind: ThemeButton.Kind.Text
            onClicked: root.voice.finish("")
        }
        ThemeButton {
            id: close_
            objectName: "close"
            visible: root.voice.failed
            text: qsTr("Close")
            kind: ThemeButton.Kind.Text
            onClicked: root.voice.finish("")
        }
    }
}
