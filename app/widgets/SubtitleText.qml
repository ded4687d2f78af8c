pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The engine's subtitle line over a player's picture: centred and wrapped, `bottomGap` above the
// bottom edge and `sideGap` from the sides, drawn as the subtitle settings say (SubtitleLook).
// Fill the picture with it.
Item {
    id: root

    property string text
    property alias size: look.size
    property alias sizeFactor: look.sizeFactor
    property alias minPixels: look.minPixels
    property alias maxPixels: look.maxPixels
    property alias argb: look.argb
    property alias bold: look.bold
    property alias background: look.background
    // Drawn as the subtitle settings say, following their changes.
    property bool followSettings: false
    property real bottomGap: 44
    property real sideGap: 16

    SubtitleLook {
        id: look
        settings: root.followSettings ? SettingsState : null
    }

    Rectangle {
        objectName: "subtitleBox"
        visible: line.text !== ""
        x: line.x + (line.width - width) / 2
        y: line.y
        width: Math.min(line.contentWidth + 12, root.width)
        height: line.contentHeight
        radius: 4
        color: look.boxColor
    }

    Text {
        id: line
        objectName: "subtitleLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: root.sideGap
        anchors.rightMargin: root.sideGap
        anchors.bottomMargin: root.bottomGap
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.4
        color: look.color
        font.pixelSize: look.pixelSize
        font.weight: look.weight
    }
}
