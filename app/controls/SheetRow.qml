pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One row of a sheet: a leading icon, a title and an optional second line. It sits 12 in from
// the sheet's sides; the sheet gives its width. A chosen row is tinted, its icon too.
FocusSurface {
    id: row

    property string icon
    property color iconColor: Theme.accent
    property string title
    property string detail
    property color titleColor: Theme.text
    property color detailColor: Theme.muted
    property bool selected: false
    property color selectedColor: Theme.accent
    // Space above and below the texts.
    property real padding: 10

    x: 12
    height: padding + Math.max(40, texts.implicitHeight) + padding
    radius: 12
    label: title

    Rectangle {
        anchors.fill: parent
        visible: row.selected
        radius: row.radius
        color: row.selectedColor
        opacity: 0.18
    }
    Icon {
        id: glyph
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 26
        color: row.selected ? row.selectedColor : row.iconColor
    }
    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.heading
            font.weight: Font.DemiBold
            color: row.titleColor
        }
        Text {
            objectName: "rowDetail"
            width: parent.width
            visible: text !== ""
            text: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.label
            color: row.detailColor
        }
    }
}
