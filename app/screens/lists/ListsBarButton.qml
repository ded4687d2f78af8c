pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// An action of the lists bar: a round icon button whose label shows as its tooltip, or, given a
// `text`, a text button.
FocusSurface {
    id: root

    property string icon
    property string text

    width: root.text !== "" ? caption.implicitWidth + 32 + 2 * frameWidth : 48
    height: 48
    radius: 24

    Icon {
        anchors.centerIn: parent
        visible: root.text === ""
        name: root.icon
        color: Theme.text
    }
    Text {
        id: caption
        anchors.centerIn: parent
        visible: root.text !== ""
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.body
        font.weight: Font.DemiBold
        color: Theme.accent
    }

    T.ToolTip {
        visible: root.hovered && root.text === ""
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
