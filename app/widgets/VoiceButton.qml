pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The microphone beside a search or filter field: opens the listening dialog and hands the
// recognised words to its owner through `text`, unless the button has gone meanwhile.
FocusSurface {
    id: root

    // What gives the names worth listening for (those of the list the field searches) through its
    // spokenNames(), asked when pressed; none means any words.
    property QtObject names
    signal text(string words)

    width: 40 + 2 * frameWidth
    height: width
    radius: width / 2
    label: qsTr("Search by voice")
    onTap: asker.ask(root, root.names)

    VoiceAsker {
        id: asker
        onHeard: words => root.text(words)
    }

    Icon {
        anchors.centerIn: parent
        name: "mic_none"
        size: 22
        color: Theme.muted
    }

    T.ToolTip {
        visible: root.hovered
        delay: 600
        text: root.label
        contentItem: Text {
            text: root.label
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
