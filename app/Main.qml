pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The application's root: the TV canvas around everything, TV mode for every control, and the
// layers for sheets, dialogs and short notices over the content.
Item {
    id: root

    // Taken from the settings once the boot sequence sets them.
    property bool tvMode: false
    property int tvWidth: 1280

    Binding {
        target: TvScope
        property: "tv"
        value: root.tvMode
    }

    TvCanvas {
        anchors.fill: parent
        active: root.tvMode
        canvasWidth: root.tvWidth

        Rectangle {
            objectName: "placeholder"
            anchors.fill: parent
            color: "#10131a"

            Text {
                objectName: "productName"
                anchors.centerIn: parent
                text: "Brintle"
                color: "#e8ecf4"
                font.pixelSize: 48
                font.weight: Font.DemiBold
            }
        }

        PopupLayer {
            objectName: "popups"
            anchors.fill: parent
        }

        NoticeLayer {
            objectName: "notices"
            anchors.fill: parent
        }
    }
}
