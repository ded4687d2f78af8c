pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The frame of every settings row: the icon at the start, the title and an optional subtitle,
// and what the row shows at its end (`trailing`). The row's page gives it its width.
FocusSurface {
    id: root

    property string icon
    property string title
    property string subtitle
    property color tint: Theme.text
    // The title on one line, cut with an ellipsis, instead of wrapped.
    property bool oneLineTitle: false
    property color iconColor: tint === Theme.text ? Theme.muted : tint
    property alias trailing: trailingSlot.data
    // Shown in the icon's place instead of an icon (a picture, an avatar).
    property alias leading: leadingSlot.data
    readonly property real trailingWidth: trailingSlot.childrenRect.width

    implicitHeight: Math.max(56, texts.implicitHeight + 20) + 2 * frameWidth
    radius: 12
    label: title

    Icon {
        id: glyph
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: root.icon !== ""
        name: root.icon
        size: 24
        color: root.iconColor
    }
    Item {
        id: leadingSlot
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
        visible: children.length > 0
    }
    Column {
        id: texts
        anchors.left: glyph.visible ? glyph.right : leadingSlot.visible ? leadingSlot.right : parent.left
        anchors.leftMargin: glyph.visible || leadingSlot.visible ? 16 : 14
        anchors.right: trailingSlot.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "rowTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            wrapMode: root.oneLineTitle ? Text.NoWrap : Text.Wrap
            elide: root.oneLineTitle ? Text.ElideRight : Text.ElideNone
            font.pixelSize: Theme.heading
            font.weight: Font.Medium
            color: root.tint
        }
        Text {
            objectName: "rowSubtitle"
            width: parent.width
            visible: text !== ""
            text: root.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.label
            color: Theme.muted
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: childrenRect.width
    }
}
