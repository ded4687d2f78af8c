pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Names the first screen the root chose while that screen is still to come.
Rectangle {
    id: root

    required property string screen
    required property string title

    objectName: "placeholder-" + screen
    color: Theme.bg

    Text {
        objectName: "productName"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: title.top
        anchors.bottomMargin: 8
        text: "Brintle"
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: 20
    }

    Text {
        id: title
        objectName: "placeholderTitle"
        anchors.centerIn: parent
        // A ternary, not a comma: the compiled binding would drop an unused first operand.
        text: L10n.revision >= 0 ? L10n.tr(root.title) : ""
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 40
        font.weight: Font.DemiBold
    }
}
