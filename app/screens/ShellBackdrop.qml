pragma ComponentBehavior: Bound
import QtQuick

// Behind the shell: two soft glows in the spotlight layout, nothing in the others.
Item {
    id: root

    property string layout
    default property alias content: holder.data

    Loader {
        anchors.fill: parent
        active: root.layout === "spotlight"
        sourceComponent: Item {
            Rectangle {
                // Centred at (-0.7, -0.6) of the box, radius 1.1 of its half size.
                readonly property real r: 1.1 * Math.max(root.width, root.height) / 2
                x: root.width * 0.15 - r
                y: root.height * 0.2 - r
                width: 2 * r
                height: 2 * r
                radius: r
                gradient: Gradient {
                    orientation: Gradient.Vertical
                    GradientStop { position: 0; color: Qt.rgba(0x7d / 255, 0x6d / 255, 1, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(0x7d / 255, 0x6d / 255, 1, 0.33) }
                    GradientStop { position: 1; color: Qt.rgba(0x14 / 255, 0x0c / 255, 0x1d, 0) }
                }
            }
            Rectangle {
                readonly property real r: 0.9 * Math.max(root.width, root.height) / 2
                x: root.width - r
                y: root.height - r
                width: 2 * r
                height: 2 * r
                radius: r
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 0x3d / 255, 0x71 / 255, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(1, 0x3d / 255, 0x71 / 255, 0.25) }
                    GradientStop { position: 1; color: Qt.rgba(0x14 / 255, 0x0c / 255, 0x1d, 0) }
                }
            }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
