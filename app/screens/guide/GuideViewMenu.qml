pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The guide preview's view menu, opened by GuidePreviewModel directly below its button: one
// 48-pixel entry per view, the current one checked. The answer is the chosen view's name;
// dismissing the menu answers nothing.
PickMenu {
    id: root
    objectName: "guideViewMenu"

    // { label, icon, value, current } per entry.
    property var entries: []

    Repeater {
        model: root.entries

        FocusSurface {
            id: entry
            required property var modelData
            required property int index
            objectName: "viewEntry" + index
            width: root.availableWidth
            height: 48
            radius: 8
            label: modelData.label
            focus: modelData.current
            onTap: {
                root.answer = entry.modelData.value
                root.close()
            }

            Icon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: entry.modelData.icon
                size: 18
                color: Theme.text
            }
            Text {
                x: 42
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                color: Theme.text
            }
            Icon {
                objectName: "check"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.modelData.current
                name: "check"
                size: 18
                color: Theme.accent
            }
        }
    }
}
