pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// Every slider of the interface. Left and right change the value (by a division, or a tenth of
// the range without divisions); up and down move the focus on, once per press.
T.Slider {
    id: root

    // Shown above the handle while dragging.
    property string label
    property color activeColor: Theme.accent
    property int divisions: 0

    implicitWidth: 240
    implicitHeight: 40
    stepSize: divisions > 0 ? (to - from) / divisions : (to - from) / 10
    snapMode: divisions > 0 ? T.Slider.SnapAlways : T.Slider.NoSnap
    opacity: enabled ? 1 : 0.38

    TvSliderKeys { slider: root }

    background: Rectangle {
        x: root.leftPadding
        y: root.topPadding + (root.availableHeight - height) / 2
        width: root.availableWidth
        height: 4
        radius: 2
        color: Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, 0.24)

        Rectangle {
            width: root.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: root.activeColor
        }
    }

    handle: Item {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + (root.availableHeight - height) / 2
        implicitWidth: 20
        implicitHeight: 20

        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            visible: root.visualFocus || root.pressed
            color: Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, 0.24)
            border.width: root.visualFocus && TvScope.tv ? 3 : 0
            border.color: Theme.ring
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.activeColor
        }
        // The value label, above the handle while dragging.
        T.Label {
            anchors.bottom: parent.top
            anchors.bottomMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.pressed && root.label !== ""
            text: root.label
            textFormat: Text.PlainText
            topPadding: 4
            bottomPadding: 4
            leftPadding: 8
            rightPadding: 8
            font.pixelSize: Theme.label
            color: Theme.onAccent

            background: Rectangle {
                radius: 6
                color: root.activeColor
            }
        }
    }
}
