pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// One layout on the picker: its miniature in its own colours, its name and what it is like.
// Selection shows as the accent border and the check; focus only as the surface's frame.
FocusSurface {
    id: root

    required property LayoutPickerCard card

    signal picked()

    // Null for a moment when the picker goes: its model's cards go before this.
    objectName: "card_" + (root.card?.name ?? "")
    implicitHeight: face.implicitHeight + 2 * root.frameWidth
    radius: 16
    label: root.card?.accessibleLabel ?? ""
    onTap: root.picked()

    Rectangle {
        id: face
        objectName: "face"
        anchors.fill: parent
        implicitHeight: column.implicitHeight + 24
        radius: 14
        color: Theme.surface
        border.width: 2
        border.color: root.card?.selected ? Theme.accent : "transparent"

        Column {
            id: column
            x: 12
            y: 12
            width: parent.width - 24

            Wireframe {
                objectName: "miniature"
                width: parent.width
                height: Math.round(parent.width * 9 / 16)
                layout: root.card?.layout ?? 0
            }
            Item {
                width: 1
                height: 10
            }
            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, check.height)

                Text {
                    id: title
                    objectName: "title"
                    anchors.left: parent.left
                    anchors.right: check.visible ? check.left : parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card?.label ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.heading
                    font.weight: 800
                    color: Theme.text
                }
                Icon {
                    id: check
                    objectName: "check"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.card?.selected ?? false
                    name: "check_circle"
                    size: 20
                    color: Theme.accent
                }
            }
            Item {
                width: 1
                height: 4
            }
            Text {
                objectName: "description"
                width: parent.width
                text: root.card?.description ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.3
                font.pixelSize: Theme.label
                color: Theme.muted
            }
        }
    }
}
