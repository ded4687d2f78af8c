pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A settings row with a slider: the title (English, translated here), ": " and `valueText`, the
// page's text for the stored value; under it the slider at that value, held inside its range.
// Every move is reported through `moved` at once.
Item {
    id: root

    property string icon
    property string title
    property real value
    property real from: 0
    property real to: 1
    property int divisions: 0
    property string valueText
    readonly property alias slider: slider

    signal moved(real value)

    implicitHeight: column.implicitHeight + 16

    Icon {
        id: glyph
        x: 17
        y: 14
        name: root.icon
        size: 24
        color: Theme.muted
    }
    Column {
        id: column
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 12
        spacing: 2

        Text {
            objectName: "sliderTitle"
            width: parent.width
            text: qsTr(root.title) + ": " + root.valueText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.heading
            font.weight: Font.Medium
            color: Theme.text
        }
        TvSlider {
            id: slider
            objectName: "slider"
            width: parent.width
            from: root.from
            to: root.to
            divisions: root.divisions
            value: root.value
            label: root.valueText
            activeColor: Theme.accent
            onMoved: root.moved(slider.value)
        }
    }
}
