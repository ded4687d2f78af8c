pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The window's place for short notices (toast): one at a time at the bottom, drawn above sheets
// and dialogs, taking no focus.
Item {
    id: root

    readonly property alias host: host

    ToastHost {
        id: host
        anchors.fill: parent
    }

    TvPopup {
        id: bubble
        objectName: "toast"
        parent: root
        keepsFocus: false
        closesOnBack: false
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        // Above every sheet and dialog.
        z: 1000
        visible: host.shown
        width: Math.min(implicitWidth, area.width - 48)
        x: area.x + (area.width - width) / 2
        y: area.y + area.height - height - 24
        topPadding: 14
        bottomPadding: 14
        leftPadding: 20
        rightPadding: 20

        background: Rectangle {
            radius: 8
            color: Theme.text
        }

        Text {
            objectName: "text"
            width: Math.min(implicitWidth, 560)
            text: host.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.bg
        }
    }
}
